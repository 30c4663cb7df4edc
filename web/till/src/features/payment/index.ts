// The payment page: takes the money for the counter's cart and records the sale.
export { Payment } from './Payment';
