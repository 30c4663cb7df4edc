import { describe, expect, it } from 'vitest';
import type { CartLine } from '../../lib/cart';
import { againFromFor, counterDialogs, NO_DIALOGS, type CounterDialogs, type DialogAction } from './counterDialogs';
import type { CustomerHold } from './ReferralDialog';

const line = (productId: string): CartLine => ({
  key: `${productId}-1`,
  productId,
  packId: `${productId}-pack`,
  name: productId,
  packName: 'Sachet',
  packUnits: 1,
  unitPriceKobo: 30_000,
  qty: 1,
  department: 'medicines',
  unavailable: true,
});
const ors = line('ors');
const zinc = line('zinc');
const earlier = { holdId: 'h0', last4: '4567', number: 'CH-1000' };
const hold = { id: 'h1', number: 'CH-1001' } as CustomerHold;
const sentAgain: DialogAction = { type: 'sent-again', from: earlier, productId: 'ors' };
const after = (...actions: DialogAction[]): CounterDialogs => actions.reduce(counterDialogs, NO_DIALOGS);

describe('the phone a referral starts with', () => {
  it.each<[string, DialogAction[], CartLine, typeof earlier | null]>([
    ['no referral sent again', [], ors, null],
    ['the product sent again', [sentAgain], ors, earlier],
    ['another product on the same sale', [sentAgain], zinc, null],
    ['the product sent again, after its dialog was cancelled', [sentAgain, { type: 'close' }], ors, earlier],
    [
      'the same product once that referral is held',
      [sentAgain, { type: 'held', referred: { hold, line: ors } }],
      ors,
      null,
    ],
    [
      'a later product once that referral is held',
      [sentAgain, { type: 'held', referred: { hold, line: ors } }],
      zinc,
      null,
    ],
  ])('%s', (_name, actions, forLine, expected) => {
    expect(againFromFor(after(...actions), forLine)).toEqual(expected);
  });
});
