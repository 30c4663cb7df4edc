// The counter's search and what stands beside it: the product search box, the till chip
// and the duty notices.
//
// Where things live: this feature is the only one that imports these
// components; the route module of a page (src/app) hands them to the counter.
// What the counter and the payment page both need as logic sits below the
// features: the cart store, totals, sale timing and department colours in
// lib/cart; searchOffline, pickOffline and parseGs1 in lib/catalogue; the till
// state query, the duty rule and tillPlacement in lib/till. The duty context is
// the signed-in frame's (components/layouts).
export { ProductSearch, type ProductSearchProps, type PickSource } from './ProductSearch';
export { TillStatusChip } from './TillStatusChip';
export { DutyLine, DutyLock } from './NoPharmacistNotices';
