// The sale on the counter, as kept per branch in local storage. Its shape is
// the cart schema's (lib/records), which reads and writes it.
import type { Cart, CartLine } from '../records/stored';

export type {
  Cart,
  CartBatch,
  CartCollect,
  CartDiscount,
  CartHold,
  CartLine,
  CartPrescription,
  CartPrescriptionLine,
} from '../records/stored';

/** What `add` takes: a line before the store gives it its key and quantity. */
export type CartItem = Omit<CartLine, 'key' | 'qty'>;

/**
 * A take was started for this cart and its outcome is not known: the server
 * may hold the sale under the cart's attempt. Until that attempt is taken
 * again (with the same key) or the cart is cleared, the cart is that sale and
 * does not change; a changed cart paid under a new key would be sold twice.
 */
export const paymentUnsettled = (cart: Cart): boolean => cart.attemptId !== undefined;

export const UNSETTLED_TITLE = 'This sale can’t change now';
export const UNSETTLED_REFUSED = 'Press F8 to take its payment again, or clear the sale.';
export const UNSETTLED_TEXT =
  'Its payment was started and the server hasn’t said whether it was recorded. Press F8 to take the payment again: it asks about this same sale, so it is never recorded twice. Clear the sale if the customer has gone.';

export const PHARMACIST_ROLES = ['pharmacist', 'hospital_pharmacist', 'superintendent'] as const;
