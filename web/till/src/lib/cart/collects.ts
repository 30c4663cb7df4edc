// Stock transfers the customer collects with the sale. A transfer is recorded
// as collected only while the sale still holds its packs on lines that count:
// removed, lowered, or put on a line not in stock here, it stays uncollected.
import type { Cart, CartCollect, CartItem, CartLine } from './cart';
import { availableLines } from './totals';

/** Packs of `packId` the sale sells: available lines, a customer's held item aside. */
export function packsSold(cart: Cart, packId: string): number {
  return availableLines(cart)
    .filter((l) => l.packId === packId && !l.hold)
    .reduce((n, l) => n + l.qty, 0);
}

/** The collections whose packs the sale holds; one from before packs were kept with it stands as it is. */
export const coveredCollects = (cart: Cart): CartCollect[] =>
  (cart.collects ?? []).filter((c) => (c.packs ?? []).every((p) => packsSold(cart, p.packId) >= p.qty));

function freshKey(lines: readonly CartLine[], packId: string, clock: number): string {
  const taken = new Set(lines.map((l) => l.key));
  while (taken.has(`${packId}-${clock}`)) clock += 1;
  return `${packId}-${clock}`;
}

/**
 * The cart with a transfer's received packs on lines that count. Entered
 * again, it only tops the sale up to what was received, so it is never
 * applied twice, whichever batch its lines were moved to meanwhile.
 */
export function withTransfer(
  cart: Cart,
  transfer: { id: string; number: string },
  items: readonly { item: CartItem; qty: number }[],
  clock = Date.now(),
): Cart {
  const again = (cart.collects ?? []).some((c) => c.id === transfer.id);
  const packs = new Map<string, number>();
  for (const { item, qty } of items) packs.set(item.packId, (packs.get(item.packId) ?? 0) + qty);
  let lines = cart.lines;
  for (const [packId, qty] of packs) {
    const add = again ? qty - packsSold({ ...cart, lines }, packId) : qty;
    if (add <= 0) continue;
    const at = lines.findIndex((l) => l.packId === packId && !l.batch && !l.hold && !l.unavailable);
    if (at >= 0) lines = lines.map((l, i) => (i === at ? { ...l, qty: l.qty + add } : l));
    else {
      const item = items.find((i) => i.item.packId === packId)!.item;
      lines = [...lines, { ...item, key: freshKey(lines, packId, clock), qty: add }];
    }
  }
  const collect: CartCollect = {
    id: transfer.id,
    number: transfer.number,
    packs: [...packs].map(([packId, qty]) => ({ packId, qty })),
  };
  const next: Cart = {
    ...cart,
    lines,
    collects: [...(cart.collects ?? []).filter((c) => c.id !== transfer.id), collect],
  };
  // the sale changed: a manager's approval of its discount no longer holds
  if (cart.discount) next.discount = { kind: cart.discount.kind, value: cart.discount.value };
  return next;
}
