import { describe, expect, it } from 'vitest';
import type { CartLine } from '../../lib/cart';
import {
  COUNTER_START,
  counterState,
  batchLineOf,
  keptTakeDue,
  missingLineOf,
  takeOutcome,
  type CounterAction,
  type CounterState,
  type TakeContext,
} from './counterState';

// A press of F8 (or the button) as the counter makes it: the outcome is read
// from the state the press meets.
type Step = CounterAction | { press: Partial<TakeContext> };
const payable: TakeContext = { picksFetching: false, canPay: true, discountOk: true, modal: false };
const press = (context: Partial<TakeContext> = {}): Step => ({ press: context });
const scan = (busy: boolean): Step => ({ type: 'scanning', busy });
const hold = (busy: boolean): Step => ({ type: 'holding', busy });

function run(steps: Step[]): { state: CounterState; outcomes: string[] } {
  const outcomes: string[] = [];
  const state = steps.reduce((current, step) => {
    if (!('press' in step)) return counterState(current, step);
    const outcome = takeOutcome(current, { ...payable, ...step.press });
    outcomes.push(outcome);
    return counterState(current, { type: 'take', outcome });
  }, COUNTER_START);
  return { state, outcomes };
}

describe('a take of payment', () => {
  it.each<[string, Step[], string[], Partial<CounterState>, string]>([
    ['on a sale that can be paid', [press()], ['pay'], { payAsked: false }, 'none'],
    ['on a sale that cannot be paid', [press({ canPay: false })], ['none'], { payAsked: false }, 'none'],
    ['with a discount above the limits', [press({ discountOk: false })], ['discount'], { payAsked: false }, 'discount'],
    ['under a modal not the counter’s', [press({ modal: true })], ['none'], { payAsked: false }, 'none'],
    [
      'under a dialog the scan opened',
      [{ type: 'open', dialog: { kind: 'quick-add', gtin: '5000000000001' } }, press()],
      ['none'],
      { payAsked: false },
      'quick-add',
    ],
    ['while a scan is on its way', [scan(true), press()], ['wait'], { payAsked: true, scanning: true }, 'none'],
    ['while picks are fetched', [press({ picksFetching: true })], ['wait'], { payAsked: true }, 'none'],
    ['while a hold is not yet answered', [hold(true), press()], ['wait'], { payAsked: true, holding: true }, 'none'],
    [
      'kept while waiting, even under a dialog',
      [scan(true), { type: 'open', dialog: { kind: 'customer' } }, press()],
      ['wait'],
      { payAsked: true },
      'customer',
    ],
    ['kept past the scan that landed', [scan(true), press(), scan(false)], ['wait'], { payAsked: true }, 'none'],
    [
      'pressed again once the scan landed',
      [scan(true), press(), scan(false), press()],
      ['wait', 'pay'],
      { payAsked: false },
      'none',
    ],
    [
      'pressed again on a sale that went out of stock',
      [press({ picksFetching: true }), press({ canPay: false })],
      ['wait', 'none'],
      { payAsked: false },
      'none',
    ],
    [
      'dropped with the sale that was held',
      [hold(true), press(), hold(false)],
      ['wait'],
      { payAsked: false, holding: false },
      'none',
    ],
    [
      'kept when a hold starts after it',
      [scan(true), press(), hold(true)],
      ['wait'],
      { payAsked: true, holding: true },
      'none',
    ],
  ])('%s', (_name, steps, outcomes, expected, dialog) => {
    const after = run(steps);
    expect(after.outcomes).toEqual(outcomes);
    expect(after.state).toMatchObject(expected);
    expect(after.state.dialogs.dialog.kind).toBe(dialog);
  });
});

describe('the kept take goes ahead', () => {
  it.each<[string, Step[], boolean, boolean]>([
    ['not without a press', [], false, false],
    ['not while the scan is on its way', [scan(true), press()], false, false],
    ['once the scan has landed', [scan(true), press(), scan(false)], false, true],
    ['not while picks are still coming', [scan(true), press(), scan(false)], true, false],
    ['once the picks have landed', [press({ picksFetching: true })], false, true],
    ['not while a second thing is on its way', [scan(true), hold(true), press(), scan(false)], false, false],
    ['not once the held sale is gone', [hold(true), press(), hold(false)], false, false],
    ['not once it has gone ahead', [press({ picksFetching: true }), press()], false, false],
  ])('%s', (_name, steps, picksFetching, due) => {
    expect(keptTakeDue(run(steps).state, picksFetching)).toBe(due);
  });
});

describe('the rest of the counter’s state', () => {
  it.each<[string, CounterAction[], Partial<CounterState>]>([
    ['the payment method starts at cash', [], { method: 'cash' }],
    ['the payment method chosen', [{ type: 'method', method: 'transfer' }], { method: 'transfer' }],
    [
      'a chosen method outlives a dialog',
      [{ type: 'method', method: 'card' }, { type: 'open', dialog: { kind: 'clear' } }, { type: 'close' }],
      { method: 'card', payAsked: false },
    ],
  ])('%s', (_name, actions, expected) => {
    expect(actions.reduce(counterState, COUNTER_START)).toMatchObject(expected);
  });

  // the same state back renders nothing again, as a set to the same value did
  it.each<[string, CounterAction]>([
    ['a close with nothing open', { type: 'close' }],
    ['no scan ending when none was on its way', { type: 'scanning', busy: false }],
    ['no hold ending when none was asked', { type: 'holding', busy: false }],
    ['the method already chosen', { type: 'method', method: 'cash' }],
    ['a take that goes ahead', { type: 'take', outcome: 'pay' }],
    ['no undo bar to end', { type: 'undo-over' }],
  ])('leaves the state as it is for %s', (_name, action) => {
    expect(counterState(COUNTER_START, action)).toBe(COUNTER_START);
  });
});

describe('the line a dialog is for', () => {
  const line = (key: string, packId: string, unavailable?: boolean): CartLine => ({
    key,
    productId: 'ors',
    packId,
    name: 'ORS sachet',
    packName: 'Sachet',
    packUnits: 1,
    unitPriceKobo: 30_000,
    qty: 1,
    department: 'medicines',
    ...(unavailable ? { unavailable } : {}),
  });
  // the same pack twice: once in stock, once not
  const lines = [line('a', 'ors-pack'), line('b', 'ors-pack', true), line('c', 'zinc-pack')];
  it.each<[string, CounterAction[], string | null, string | null]>([
    ['no dialog open', [], null, null],
    [
      'a pack just added, not in stock',
      [{ type: 'open', dialog: { kind: 'missing', find: { packId: 'ors-pack' } } }],
      'b',
      null,
    ],
    ['a pack in stock', [{ type: 'open', dialog: { kind: 'missing', find: { packId: 'zinc-pack' } } }], null, null],
    ['a line found from the row', [{ type: 'open', dialog: { kind: 'missing', find: { key: 'c' } } }], 'c', null],
    ['a line since removed', [{ type: 'open', dialog: { kind: 'missing', find: { key: 'gone' } } }], null, null],
    ['the batch of a line', [{ type: 'open', dialog: { kind: 'batch', key: 'a' } }], null, 'a'],
    ['the batch dialog closed', [{ type: 'open', dialog: { kind: 'batch', key: 'a' } }, { type: 'close' }], null, null],
  ])('%s', (_name, actions, missing, batch) => {
    const state = actions.reduce(counterState, COUNTER_START);
    expect(missingLineOf(state, lines)?.key ?? null).toBe(missing);
    expect(batchLineOf(state, lines)?.key ?? null).toBe(batch);
  });
});
