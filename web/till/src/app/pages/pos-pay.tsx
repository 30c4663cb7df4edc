// "/pos/pay": taking payment and queueing the sale.
export { PayPage as Page } from '../routes/paymentPages';
