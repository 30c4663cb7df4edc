// Reading a typed naira amount into kobo.

// Plain decimal digits only: a number reader would also take "0x10" or "1e3",
// and multiplying a float by 100 turns 1.005 into 100.49999….
const AMOUNT = /^(\d*)(?:\.(\d*))?$/;

/** Kobo for the typed naira text; 0 for an empty text; NaN when it is not an amount. */
export function parseNaira(text: string): number {
  const rest = text.replace(/[₦,\s]/g, '');
  if (rest === '') return 0;
  const match = AMOUNT.exec(rest);
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return Number.NaN;
  const whole = match[1] === '' ? 0 : Number(match[1]);
  const fraction = (match[2] ?? '').padEnd(3, '0');
  const kobo = whole * 100 + Number(fraction.slice(0, 2)) + (Number(fraction[2]) >= 5 ? 1 : 0);
  return Number.isSafeInteger(kobo) ? kobo : Number.NaN;
}
