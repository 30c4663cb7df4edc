// What the counter has open over the sale, one dialog at a time, and what the
// dialogs leave behind: the hold a referral is sent again from (with its
// customer's phone, for that product's next referral only) and the line just
// held for a customer elsewhere (its undo bar).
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
  /** the product whose referral `againFrom` is for */
  againFor: string | null;
  referred: Referred | null;
}

export type DialogAction =
  | { type: 'open'; dialog: CounterDialog }
  | { type: 'close' }
  | { type: 'sent-again'; from: AgainFrom; productId: string }
  | { type: 'held'; referred: Referred }
  | { type: 'undo-over' };

export const NO_DIALOGS: CounterDialogs = { dialog: { kind: 'none' }, againFrom: null, againFor: null, referred: null };

/** The earlier hold a referral of this line starts from; none for any other product. */
export const againFromFor = (state: CounterDialogs, line: CartLine | null): AgainFrom | null =>
  line && state.againFor === line.productId ? state.againFrom : null;

export function counterDialogs(state: CounterDialogs, action: DialogAction): CounterDialogs {
  switch (action.type) {
    case 'open':
      return { ...state, dialog: action.dialog };
    case 'close':
      return state.dialog.kind === 'none' ? state : { ...state, dialog: NO_DIALOGS.dialog };
    case 'sent-again':
      return { ...state, againFrom: action.from, againFor: action.productId };
    case 'held':
      // the phone went with this referral; the next one asks for its own
      return { ...state, dialog: NO_DIALOGS.dialog, referred: action.referred, againFrom: null, againFor: null };
    case 'undo-over':
      return state.referred === null ? state : { ...state, referred: null };
  }
}
