// The sale on the counter, as kept per branch in local storage. Its shape is
// the cart schema's (lib/records), which reads and writes it.
import type { CartLine } from '../records/stored';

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

export const PHARMACIST_ROLES = ['pharmacist', 'hospital_pharmacist', 'superintendent'] as const;
