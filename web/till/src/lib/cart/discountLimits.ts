// Whether the cart's discount lies within the user's limits. A percentage
// within them on a small sale can pass them as lines are added, so the counter
// and the payment page ask again before the money is taken.
import type { Cart } from './cart';
import { cartSubtotal, discountAmount } from './totals';

export interface DiscountLimits {
  discountPct?: number | null;
  discountKobo?: number | null;
}

export const ABOVE_LIMIT_TEXT = 'This is above your limit. A manager must approve it with their PIN.';

const has = (n: number | null | undefined): n is number => typeof n === 'number' && Number.isFinite(n);

export function withinLimits(amount: number, subtotal: number, limits: DiscountLimits): boolean {
  const pct = subtotal === 0 ? 0 : (amount * 100) / subtotal;
  return (
    (!has(limits.discountPct) || pct <= limits.discountPct) &&
    (!has(limits.discountKobo) || amount <= limits.discountKobo)
  );
}

/** No discount, one a manager approved for the sale as it stands, or one within the limits. */
export const discountAllowed = (cart: Cart, limits: DiscountLimits): boolean =>
  !cart.discount || !!cart.discount.approvalToken || withinLimits(discountAmount(cart), cartSubtotal(cart), limits);
