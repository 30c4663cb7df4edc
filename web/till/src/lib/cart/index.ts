// The sale being built at the counter, shared by the counter and the payment page.
//
// Where things live: what two features need (the cart store, the totals, the
// sale timing, the department colours) is here in lib/cart; the price-list
// search, batch picking and barcode reading are in lib/catalogue; the till
// state, duty and placement rules are in lib/till. The components (search box,
// till chip, duty notices) are in features/search, and a route module hands them
// to the pages that show them.
export * from './cart';
export { readCart } from './readCart';
export { useCart, cartStore, CART_KEY_PREFIX, type CartOperations } from './useCart';
export * from './totals';
export { linesToPick, pickRequest, picksByLine } from './pickLines';
export { coveredCollects, packsSold, withTransfer } from './collects';
export { saleTiming } from './saleTiming';
export * from './departmentColours';
export * from './discountLimits';
