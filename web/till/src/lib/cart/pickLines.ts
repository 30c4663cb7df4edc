// Which lines of a sale have their batches picked (neither a chosen batch nor
// a held item), and whose picks are whose: the pickers answer one entry per
// requested line, in the order asked, so two lines of one pack each keep
// their own.
import type { Cart, CartLine } from './cart';
import { availableLines } from './totals';

export const linesToPick = (cart: Cart): CartLine[] => availableLines(cart).filter((l) => !l.batch && !l.hold);

/** The request the pickers take: one {packId, qty} per line to pick, in cart order. */
export const pickRequest = (cart: Cart) => linesToPick(cart).map((l) => ({ packId: l.packId, qty: l.qty }));

/** The pickers' answer by line key, matched by position. */
export function picksByLine<P>(cart: Cart, answer: readonly { picks: P }[]): Map<string, P> {
  const byKey = new Map<string, P>();
  linesToPick(cart).forEach((line, i) => {
    if (answer[i]) byKey.set(line.key, answer[i].picks);
  });
  return byKey;
}
