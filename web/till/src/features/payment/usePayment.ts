// The payment state of the payment page: the mode, its rows and which fields were edited.
import { useMemo, useState } from 'react';
import { amountInputText } from '../../utils/format/money';
import {
  MAX_PAYMENT_ROWS,
  newPaymentRow,
  nextPaymentRow,
  paymentProblem,
  type PaymentMode,
  type PaymentRow,
} from './paymentModel';

export interface PaymentState {
  totalKobo: number;
  allowSplit: boolean;
  mode: PaymentMode;
  single: PaymentRow;
  rows: PaymentRow[];
  active: PaymentRow[];
  touched: ReadonlySet<string>;
  problem: string | null;
  setMode(mode: PaymentMode): void;
  setSingle(changes: Partial<PaymentRow>): void;
  setRow(index: number, changes: Partial<PaymentRow>): void;
  addRow(): void;
  removeRow(index: number): void;
}

export function usePayment(totalKobo: number, initialMode: PaymentMode = 'cash', allowSplit = true): PaymentState {
  const [mode, setModeState] = useState<PaymentMode>(initialMode === 'split' && !allowSplit ? 'cash' : initialMode);
  const [single, setSingleState] = useState<PaymentRow>(() => newPaymentRow('cash'));
  const [rows, setRows] = useState<PaymentRow[]>(() => [newPaymentRow('cash')]);
  const [touched, setTouched] = useState<ReadonlySet<string>>(() => new Set());

  const active = useMemo(
    () => (mode === 'split' ? rows : [{ ...single, method: mode, amount: amountInputText(totalKobo) }]),
    [mode, rows, single, totalKobo],
  );
  const touch = (key: string) => setTouched((t) => (t.has(key) ? t : new Set(t).add(key)));

  return {
    totalKobo,
    allowSplit,
    mode,
    single,
    rows,
    active,
    touched,
    problem: paymentProblem(active, totalKobo),
    setMode: (next) => setModeState(next === 'split' && !allowSplit ? 'cash' : next),
    setSingle(changes) {
      touch(`single:${mode}`);
      setSingleState((row) => ({ ...row, ...changes }));
    },
    setRow(index, changes) {
      touch(`row:${index}`);
      setRows((all) => all.map((row, i) => (i === index ? { ...row, ...changes } : row)));
    },
    addRow: () => setRows((all) => (all.length < MAX_PAYMENT_ROWS ? [...all, nextPaymentRow(all, totalKobo)] : all)),
    removeRow(index) {
      setRows((all) => all.filter((_, i) => i !== index));
      setTouched((t) => {
        const next = new Set<string>();
        for (const key of t) {
          const m = /^row:(\d+)$/.exec(key);
          if (!m) next.add(key);
          else if (Number(m[1]) < index) next.add(key);
          else if (Number(m[1]) > index) next.add(`row:${Number(m[1]) - 1}`);
        }
        return next;
      });
    },
  };
}
