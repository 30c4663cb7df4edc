// Texts of a receipt that the screen and the printout share.
import type { QueuedSale, SalePayment } from '../../lib/offline/queueRecords';
import { koboText, payText } from '../../utils/format/money';

export const METHOD_LABELS: Record<SalePayment['method'], string> = {
  cash: 'Cash',
  card: 'Card',
  transfer: 'Transfer',
};

/** "Card · 004512": the method label with the payment's reference when it has one. */
export const paymentLabel = (payment: { method: SalePayment['method']; reference?: string }) =>
  METHOD_LABELS[payment.method] + (payment.reference ? ` · ${payment.reference}` : '');

/** What the first cash payment handed over beyond its amount; 0 without. */
export function saleChange(payments: readonly SalePayment[]): number {
  const cash = payments.find((p) => p.method === 'cash');
  if (!cash || !cash.tenderedKobo) return 0;
  return Math.max(0, cash.tenderedKobo - cash.amountKobo);
}

/** What the lines add up to beyond the total: the cart's discount. */
export function saleDiscount(sale: Pick<QueuedSale, 'summary'>): number {
  const lines = sale.summary.lines.reduce((sum, line) => sum + line.lineTotalKobo, 0);
  return Math.max(0, lines - sale.summary.totalKobo);
}

// Whole naira read as on the rest of the receipt page; an amount with kobo is
// shown exactly, so the screen never tells the cashier other change than the paper.
export const screenAmount = (kobo: number) => (kobo % 100 === 0 ? koboText(kobo) : payText(kobo));

export interface SaleItem {
  name: string;
  qty: number;
  taxRateBp?: number;
}

export const itemText = (line: SaleItem) =>
  line.name.trim() + (line.qty > 1 ? ` ×${line.qty}` : '') + ((line.taxRateBp ?? 0) > 0 ? ' *' : '');

export function taxLines(sale: { taxLines?: { label: string; kobo: number }[]; vatExemptKobo?: number }) {
  const lines = (sale.taxLines ?? []).map((t) => ({ label: `* ${t.label}`, kobo: t.kobo }));
  if (lines.length > 0 && (sale.vatExemptKobo ?? 0) > 0)
    lines.push({ label: 'VAT-exempt items', kobo: sale.vatExemptKobo ?? 0 });
  return lines;
}
