// What a held sale sends and what a resumed one puts back in the cart.
import { availableLines, type Cart, type CartLine } from '../../lib/cart';
import type { HeldSale } from './customerTexts';

export type HeldLine = Pick<
  CartLine,
  'productId' | 'packId' | 'name' | 'packName' | 'packUnits' | 'unitPriceKobo' | 'qty' | 'batch'
>;

export interface HeldCart {
  lines: HeldLine[];
  discount?: { kind: string; value: number };
}

/** The body of a hold: the available lines and the discount without its approval. */
export function heldCartOf(cart: Cart): HeldCart {
  const lines = availableLines(cart).map((l) => {
    const line: HeldLine = {
      productId: l.productId,
      packId: l.packId,
      name: l.name,
      packName: l.packName,
      packUnits: l.packUnits,
      unitPriceKobo: l.unitPriceKobo,
      qty: l.qty,
    };
    if (l.batch) line.batch = l.batch;
    return line;
  });
  return cart.discount ? { lines, discount: { kind: cart.discount.kind, value: cart.discount.value } } : { lines };
}

/** The cart a resumed held sale gives; a manager's approval never comes back with it. */
export function resumedCart(held: HeldSale, answer: { cart: HeldCart }, clock = Date.now()): Cart {
  const lines = (answer.cart.lines ?? []).map(
    (line, index) => ({ ...line, key: `${line.packId}-${clock}-${index}` }) as CartLine,
  );
  const cart: Cart = { lines };
  if (answer.cart.discount) cart.discount = { kind: answer.cart.discount.kind, value: answer.cart.discount.value };
  if (held.patient) cart.patient = { id: held.patient.number, name: held.patient.name };
  return cart;
}
