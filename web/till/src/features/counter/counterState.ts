// What the counter holds besides the cart: the dialogs, the payment method and
// what a take of payment waits for. A scan on its way, picks still coming or a
// hold not yet answered: the take waits for them (the buttons show it), and
// goes ahead once they have landed if the sale can still be paid.
import type { CartLine } from '../../lib/cart';
import { counterDialogs, NO_DIALOGS, type CounterDialogs, type DialogAction } from './counterDialogs';
import type { PaymentMethod } from './PaymentMethods';

export interface CounterState {
  dialogs: CounterDialogs;
  method: PaymentMethod;
  scanning: boolean;
  holding: boolean;
  /** a take was asked for while the counter waited: it goes ahead once nothing is on its way */
  payAsked: boolean;
}

/** What a take of payment does now. */
export type TakeOutcome = 'wait' | 'none' | 'pay' | 'discount';

export interface TakeContext {
  /** picks are asked by a query of their own, not held here */
  picksFetching: boolean;
  canPay: boolean;
  discountOk: boolean;
  /** a modal over the page that is not one of the counter's own dialogs */
  modal: boolean;
}

export type CounterAction =
  | DialogAction
  | { type: 'method'; method: PaymentMethod }
  | { type: 'scanning'; busy: boolean }
  | { type: 'holding'; busy: boolean }
  | { type: 'take'; outcome: TakeOutcome };

export const COUNTER_START: CounterState = {
  dialogs: NO_DIALOGS,
  method: 'cash',
  scanning: false,
  holding: false,
  payAsked: false,
};

export const waitingFor = (state: CounterState, picksFetching: boolean): boolean =>
  state.scanning || state.holding || picksFetching;

export function takeOutcome(state: CounterState, context: TakeContext): TakeOutcome {
  if (waitingFor(state, context.picksFetching)) return 'wait';
  // a dialog the scan opened (not in stock, unknown barcode) is the cashier's to answer first
  if (!context.canPay || state.dialogs.dialog.kind !== 'none' || context.modal) return 'none';
  // A discount within the limits on a small sale can pass them as lines are
  // added: above them it needs a manager again, so the dialog says so.
  return context.discountOk ? 'pay' : 'discount';
}

/** The kept take goes ahead: what it waited for has landed. */
export const keptTakeDue = (state: CounterState, picksFetching: boolean): boolean =>
  state.payAsked && !waitingFor(state, picksFetching);

// Unchanged parts give back the same state, so nothing renders again for them.
const changed = (state: CounterState, changes: Partial<CounterState>): CounterState =>
  (Object.keys(changes) as (keyof CounterState)[]).every((k) => state[k] === changes[k])
    ? state
    : { ...state, ...changes };

export function counterState(state: CounterState, action: CounterAction): CounterState {
  switch (action.type) {
    case 'method':
      return changed(state, { method: action.method });
    case 'scanning':
      return changed(state, { scanning: action.busy });
    case 'holding':
      // a take asked for while the sale was being held was for that sale, gone now
      return changed(state, action.busy ? { holding: true } : { holding: false, payAsked: false });
    case 'take': {
      const payAsked = action.outcome === 'wait';
      if (action.outcome !== 'discount') return changed(state, { payAsked });
      const dialogs = counterDialogs(state.dialogs, { type: 'open', dialog: { kind: 'discount' } });
      return changed(state, { payAsked, dialogs });
    }
    default:
      return changed(state, { dialogs: counterDialogs(state.dialogs, action) });
  }
}

/** The line the not-in-stock dialog is for: the one just added by its pack, or one picked from the row by its key. */
export function missingLineOf({ dialogs: { dialog } }: CounterState, lines: CartLine[]): CartLine | null {
  if (dialog.kind !== 'missing') return null;
  const { find } = dialog;
  return lines.find((l) => ('key' in find ? l.key === find.key : l.unavailable && l.packId === find.packId)) ?? null;
}

export const batchLineOf = ({ dialogs: { dialog } }: CounterState, lines: CartLine[]): CartLine | null =>
  dialog.kind === 'batch' ? (lines.find((l) => l.key === dialog.key) ?? null) : null;
