// What the counter has open over the sale, one dialog at a time, and what the
// dialogs leave behind: the branch a sale was sent again from and the line
// just held for a customer elsewhere (its undo bar).
import type { CartLine } from '../../lib/cart';
import type { AgainFrom, CustomerHold } from './ReferralDialog';

export type CounterDialog =
  | { kind: 'none' }
  | { kind: 'customer' }
  | { kind: 'clear' }
  | { kind: 'discount' }
  | { kind: 'batch'; key: string }
  | { kind: 'missing'; find: { packId: string } | { key: string } }
  | { kind: 'quick-add'; gtin: string };

export interface Referred {
  hold: CustomerHold;
  line: CartLine;
}

export interface CounterDialogs {
  dialog: CounterDialog;
  againFrom: AgainFrom | null;
  referred: Referred | null;
}

export type DialogAction =
  | { type: 'open'; dialog: CounterDialog }
  | { type: 'close' }
  | { type: 'sent-again'; from: AgainFrom }
  | { type: 'held'; referred: Referred }
  | { type: 'undo-over' };

export const NO_DIALOGS: CounterDialogs = { dialog: { kind: 'none' }, againFrom: null, referred: null };

export function counterDialogs(state: CounterDialogs, action: DialogAction): CounterDialogs {
  switch (action.type) {
    case 'open':
      return { ...state, dialog: action.dialog };
    case 'close':
      return state.dialog.kind === 'none' ? state : { ...state, dialog: NO_DIALOGS.dialog };
    case 'sent-again':
      return { ...state, againFrom: action.from };
    case 'held':
      return { ...state, dialog: NO_DIALOGS.dialog, referred: action.referred };
    case 'undo-over':
      return state.referred === null ? state : { ...state, referred: null };
  }
}
