// What a held sale sends and what a resumed one puts back in the cart.
import { availableLines, type Cart, type CartLine } from '../../lib/cart';
import type { ResumedHeldSale } from '../../lib/records';
import { isExpired } from '../../lib/catalogue';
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
export function resumedCart(held: HeldSale, answer: ResumedHeldSale, clock = Date.now()): Cart {
  const resumed = answer.cart;
  const lines = resumed.lines.map((line, index): CartLine => ({ ...line, key: `${line.packId}-${clock}-${index}` }));
  const cart: Cart = { lines };
  if (resumed.discount) cart.discount = { kind: resumed.discount.kind, value: resumed.discount.value };
  if (held.patient) cart.patient = { id: held.patient.number, name: held.patient.name };
  return cart;
}

/**
 * The cart once `held` is on the server: what was scanned while the hold was
 * on its way stays, the held lines and quantities go, and with them the held
 * sale's customer and discount.
 */
export function afterHold(now: Cart, held: Cart): Cart {
  const heldQty = new Map(held.lines.map((l) => [l.key, l.qty]));
  const lines = now.lines.flatMap((line) => {
    const gone = heldQty.get(line.key);
    if (gone === undefined) return [line];
    return line.qty > gone ? [{ ...line, qty: line.qty - gone }] : [];
  });
  return { lines };
}

/**
 * A held sale may come back after a batch chosen for it has expired: that
 * line goes back to the earliest batch that can be sold. Answers the lines it
 * was taken off, as they were.
 */
export function withoutExpiredBatches(cart: Cart, day: string): { cart: Cart; expired: CartLine[] } {
  const expired = cart.lines.filter((l) => l.batch && isExpired(l.batch, day));
  if (expired.length === 0) return { cart, expired };
  const lines = cart.lines.map((line) => {
    if (!expired.includes(line)) return line;
    const { batch: _expired, ...rest } = line;
    return rest;
  });
  return { cart: { ...cart, lines }, expired };
}

export const expiredBatchesText = (lines: readonly CartLine[]) =>
  `${lines.map((l) => `batch ${l.batch?.batchNumber ?? ''} of ${l.name}`).join(', ')} has expired: sold from the earliest batch instead`;
