// The sums of a sale, in whole kobo, shared by the counter and the payment page.
// Lines that are not in stock stay on the sale for the record but count nowhere.
import type { Cart, CartLine } from './cart';

export const availableLines = (cart: Cart): CartLine[] => cart.lines.filter((l) => !l.unavailable);
export const unavailableLines = (cart: Cart): CartLine[] => cart.lines.filter((l) => l.unavailable);

export const cartSubtotal = (cart: Cart): number =>
  availableLines(cart).reduce((sum, l) => sum + l.qty * l.unitPriceKobo, 0);

export const prescriptionsTotal = (cart: Cart): number =>
  (cart.prescriptions ?? []).reduce((sum, p) => sum + p.totalKobo, 0);

export const cartGross = (cart: Cart): number => cartSubtotal(cart) + prescriptionsTotal(cart);

// A number as an exact decimal fraction: digits / 10^scale. Binary floating
// point cannot hold 4.1 exactly, so 4.1 % of 10,500 kobo computed with floats
// lands on 430.4999… and rounds the wrong way.
function decimal(value: number): { digits: bigint; scale: number } {
  const match = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(value));
  if (!match) return { digits: 0n, scale: 0 };
  const [, sign, whole, fraction = '', exponent = '0'] = match;
  let scale = fraction.length - Number(exponent);
  let digits = BigInt(sign + whole + fraction);
  if (scale < 0) {
    digits *= 10n ** BigInt(-scale);
    scale = 0;
  }
  return { digits, scale };
}

// numerator / denominator to the nearest whole number, a half going up.
function roundHalfUp(numerator: bigint, denominator: bigint): bigint {
  const twice = 2n * numerator + denominator;
  const quotient = twice / (2n * denominator);
  return twice % (2n * denominator) < 0n ? quotient - 1n : quotient;
}

/** The discount on the counter lines, never on prescriptions: 0 to `cartSubtotal`. */
export function discountAmount(cart: Cart): number {
  const discount = cart.discount;
  if (!discount || !Number.isFinite(discount.value) || discount.value <= 0) return 0;
  const subtotal = cartSubtotal(cart);
  const { digits, scale } = decimal(discount.value);
  const unit = 10n ** BigInt(scale);
  const amount =
    discount.kind === 'percent' ? roundHalfUp(BigInt(subtotal) * digits, 100n * unit) : roundHalfUp(digits, unit);
  const cap = BigInt(Math.max(subtotal, 0));
  return Number(amount < 0n ? 0n : amount < cap ? amount : cap);
}

export const amountToPay = (cart: Cart): number => cartGross(cart) - discountAmount(cart);

export const hasSaleItems = (cart: Cart): boolean =>
  availableLines(cart).length > 0 || (cart.prescriptions?.length ?? 0) > 0;

export const canTakePayment = (cart: Cart): boolean => hasSaleItems(cart) && amountToPay(cart) > 0;

export const itemCount = (cart: Cart): number =>
  availableLines(cart).length + (cart.prescriptions ?? []).reduce((n, p) => n + p.lines.length, 0);

export const unitCount = (cart: Cart): number =>
  availableLines(cart).reduce((n, l) => n + l.qty, 0) +
  (cart.prescriptions ?? []).reduce((n, p) => n + p.lines.reduce((m, l) => m + l.packs, 0), 0);
