// The discount dialog's figures: what the typed value gives, whether it is
// valid and whether it lies within the user's limits.
import { cartSubtotal, discountAmount, withinLimits, type Cart, type DiscountLimits } from '../../lib/cart';
import { koboText } from '../../utils/format/money';
import { parseNaira } from '../../utils/format/naira';

export type DiscountKind = 'percent' | 'amount';

export type { DiscountLimits };

export interface DiscountFigures {
  /** the typed value: a percentage, or kobo for an amount */
  typed: number;
  /** the discount in kobo, 0 to the subtotal */
  amount: number;
  error: string | null;
  withinLimits: boolean;
}

export const keepAmountChars = (text: string) => text.replace(/[^\d.,]/g, '');

// A percentage has no thousands to group: "10,5" is no number (0), never 105.
function readPercent(text: string): number {
  const t = text.trim();
  if (t === '') return 0;
  const n = /^\d*\.?\d*$/.test(t) && t !== '.' ? Number(t) : 0;
  return Number.isFinite(n) ? n : 0;
}

const has = (n: number | null | undefined): n is number => typeof n === 'number' && Number.isFinite(n);

// The amount comes from the cart's own discount rule, so the figure the dialog
// offers is the one the total then takes off (rounding a float here would put
// 4.1 % of ₦105 a kobo apart from it).
export function discountFigures(kind: DiscountKind, text: string, cart: Cart, limits: DiscountLimits): DiscountFigures {
  const subtotal = cartSubtotal(cart);
  const typed = kind === 'percent' ? readPercent(text) : parseNaira(text);
  if (Number.isNaN(typed)) return { typed, amount: 0, error: 'Enter an amount in naira.', withinLimits: true };
  const amount = discountAmount({ ...cart, discount: { kind, value: typed } });
  const error = kind === 'percent' && typed > 100 ? 'At most 100%.' : null;
  return { typed, amount, error, withinLimits: withinLimits(amount, subtotal, limits) };
}

export function limitText(limits: DiscountLimits): string {
  const parts: string[] = [];
  if (has(limits.discountPct)) parts.push(`${limits.discountPct}%`);
  if (has(limits.discountKobo)) parts.push(`${koboText(limits.discountKobo)} per sale`);
  return parts.length > 0 ? parts.join(' or ') : 'No limit';
}

/** The value text the dialog opens with for the cart's current discount. */
export function startingText(discount: { kind: string; value: number } | undefined): {
  kind: DiscountKind;
  text: string;
} {
  if (!discount) return { kind: 'percent', text: '' };
  if (discount.kind === 'percent') return { kind: 'percent', text: String(discount.value) };
  return { kind: 'amount', text: String(discount.value / 100) };
}
