// Money texts. Amounts are whole kobo; 100 kobo make one naira.

const nairaCurrency = new Intl.NumberFormat('en-NG', {
  style: 'currency',
  currency: 'NGN',
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
  roundingMode: 'halfExpand',
});
const twoDecimals = new Intl.NumberFormat('en-NG', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const wholeNumber = new Intl.NumberFormat('en-NG', { maximumFractionDigits: 0 });

export const formatNaira = (naira: number) => nairaCurrency.format(naira).replace('NGN', '₦');
export const koboText = (kobo: number) => formatNaira(kobo / 100);
export const priceText = (kobo: number | null | undefined) => (kobo == null ? '—' : koboText(kobo));
export const payText = (kobo: number) => `₦${twoDecimals.format(kobo / 100)}`;
export const wholeNairaText = (kobo: number) => `₦${wholeNumber.format(kobo / 100)}`;
export const amountInputText = (kobo: number) =>
  kobo % 100 !== 0 ? (kobo / 100).toFixed(2) : String(Math.trunc(kobo / 100));
export const receiptAmount = (kobo: number, withSymbol = false) =>
  `${withSymbol ? '₦' : ''}${twoDecimals.format(kobo / 100)}`;
