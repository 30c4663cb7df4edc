// Turns the stored text of a cart back into a cart, through the cart schema:
// one member of the wrong type (null included) refuses the whole cart, so a
// damaged record can never break the counter while it draws; members the cart
// does not have are ignored.
import { CartSchema, type Cart } from '../records/stored';
import { readStored } from '../records/storedRead';

/** The cart in `text`; the empty cart for no text or text that is not a whole, sound cart. */
export function readCart(text: string | null, where = 'cart'): Cart {
  if (text === null) return { lines: [] };
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return { lines: [] };
  }
  return readStored(CartSchema, stored, where) ?? { lines: [] };
}
