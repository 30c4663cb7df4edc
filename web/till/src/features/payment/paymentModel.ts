// The payment rows: what each row needs, what they add up to, the change, and
// the payments a sale records. Money is whole kobo; typed amounts are naira.
import type { SalePayment } from '../../lib/offline/queueRecords';
import { PAYMENT_METHODS, type PaymentMethod, type PaymentMode } from '../../lib/records';
import { amountInputText, payText } from '../../utils/format/money';
import { parseNaira } from '../../utils/format/naira';

export type { PaymentMethod, PaymentMode };

export interface PaymentRow {
  method: PaymentMethod;
  amount: string;
  tendered: string;
  reference: string;
  seen: boolean;
}

export interface RowErrors {
  amount?: string;
  tendered?: string;
  reference?: string;
  seen?: string;
}

export interface PaymentStatus {
  tone: 'ok' | 'short' | 'over';
  label: string;
}

export const MAX_PAYMENT_ROWS = 5;
const QUICK_CASH_STEPS = [100_000, 500_000, 1_000_000, 2_000_000];

/** An empty field is no amount at all here, not 0. */
const amountOf = (text: string) => (text.trim() === '' ? Number.NaN : parseNaira(text));
const counts = (kobo: number) => Number.isFinite(kobo) && kobo > 0;

export const newPaymentRow = (method: PaymentMethod, amount = ''): PaymentRow => ({
  method,
  amount,
  tendered: '',
  reference: '',
  seen: false,
});

export function rowErrors(row: PaymentRow): RowErrors {
  const errors: RowErrors = {};
  const amount = amountOf(row.amount);
  if (!counts(amount)) errors.amount = 'Enter the amount';
  if (row.method === 'cash' && row.tendered.trim() !== '') {
    const tendered = amountOf(row.tendered);
    if (Number.isNaN(tendered)) errors.tendered = 'Enter the cash in naira';
    else if (!errors.amount && tendered < amount)
      errors.tendered = `${payText(amount - tendered)} short of ${payText(amount)}`;
  }
  if (row.method !== 'cash' && row.reference.trim().length < 3)
    errors.reference = row.method === 'card' ? 'Enter the slip number' : 'Enter the transfer reference';
  if (row.method === 'transfer' && !errors.reference && !row.seen) errors.seen = 'Tick when it shows in the bank app';
  return errors;
}

export const paidTotal = (rows: readonly PaymentRow[]) =>
  rows.reduce((sum, row) => {
    const kobo = amountOf(row.amount);
    return counts(kobo) ? sum + kobo : sum;
  }, 0);

export function paymentStatus(rows: readonly PaymentRow[], total: number): PaymentStatus {
  const paid = paidTotal(rows);
  if (paid === total) return { tone: 'ok', label: `✓ Fully paid · ${payText(total)}` };
  if (paid < total) return { tone: 'short', label: `${payText(total - paid)} still to pay` };
  return { tone: 'over', label: `${payText(paid - total)} more than the total` };
}

export function paymentProblem(rows: readonly PaymentRow[], total: number): string | null {
  const status = paymentStatus(rows, total);
  if (status.tone !== 'ok') return status.label;
  for (const row of rows) {
    const errors = rowErrors(row);
    const first = errors.amount ?? errors.tendered ?? errors.reference ?? errors.seen;
    if (first) return first;
  }
  return null;
}

export function changeDue(rows: readonly PaymentRow[]): number | null {
  const cash = rows.find((row) => row.method === 'cash');
  if (!cash || cash.tendered.trim() === '') return null;
  const tendered = amountOf(cash.tendered);
  const amount = amountOf(cash.amount);
  if (Number.isNaN(tendered) || Number.isNaN(amount) || tendered < amount) return null;
  return tendered - amount;
}

export function nextPaymentRow(rows: readonly PaymentRow[], total: number): PaymentRow {
  const method = PAYMENT_METHODS.find((m) => !rows.some((row) => row.method === m)) ?? 'card';
  const left = total - paidTotal(rows);
  return newPaymentRow(method, left > 0 ? amountInputText(left) : '');
}

export function quickCashAmounts(total: number): number[] {
  const amounts = new Set(QUICK_CASH_STEPS.map((step) => (Math.floor(total / step) + 1) * step));
  return [...amounts].sort((a, b) => a - b).slice(0, 2);
}

export function toSalePayments(rows: readonly PaymentRow[]): SalePayment[] {
  return rows.map((row) => {
    const payment: SalePayment = { method: row.method, amountKobo: parseNaira(row.amount) };
    if (row.method === 'cash' && row.tendered.trim() !== '') payment.tenderedKobo = parseNaira(row.tendered);
    if (row.method !== 'cash') payment.reference = row.reference.trim();
    if (row.method === 'transfer') payment.seenInBank = row.seen;
    return payment;
  });
}

// More change than the largest quick-cash step, on more than twice the amount:
// a scanned code or a digit too many, rather than a big note for a small sale.
const FAR_CHANGE_KOBO = QUICK_CASH_STEPS[QUICK_CASH_STEPS.length - 1];

export interface FarTender {
  amountKobo: number;
  tenderedKobo: number;
}

/** The first cash row whose handed-over cash is far beyond its amount; null when every one is plausible. */
export function farBeyond(rows: readonly PaymentRow[]): FarTender | null {
  for (const row of rows) {
    if (row.method !== 'cash' || row.tendered.trim() === '') continue;
    const tenderedKobo = amountOf(row.tendered);
    const amountKobo = amountOf(row.amount);
    if (!counts(tenderedKobo) || !counts(amountKobo)) continue;
    if (tenderedKobo - amountKobo > FAR_CHANGE_KOBO && tenderedKobo > 2 * amountKobo)
      return { amountKobo, tenderedKobo };
  }
  return null;
}
