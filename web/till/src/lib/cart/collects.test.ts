import { describe, expect, it } from 'vitest';
import type { Cart, CartItem, CartLine } from './cart';
import { coveredCollects, withTransfer } from './collects';

const item: CartItem = {
  productId: 'pcm',
  packId: 'pcm-card',
  name: 'Paracetamol 500mg tablet',
  packName: 'Card',
  packUnits: 12,
  unitPriceKobo: 45_000,
  department: 'medicines',
};
const line = (key: string, qty: number, more: Partial<CartLine> = {}): CartLine => ({ ...item, key, qty, ...more });
const batch = { batchId: 'b2', batchNumber: 'P-200', expiresOn: '2029-01-31', locationId: 'shelf', reason: 'abc' };
const transfer = { id: 't7', number: 'TO-1007' };
const received = [{ item, qty: 3 }];
const collect = { ...transfer, packs: [{ packId: 'pcm-card', qty: 3 }] };
const qtys = (cart: Cart) => cart.lines.map((l) => [l.key, l.qty, l.unavailable ?? false, !!l.batch]);

describe('a transfer collected with the sale', () => {
  it.each<[string, Cart, unknown[]]>([
    ['into an empty sale', { lines: [] }, [['pcm-card-5', 3, false, false]]],
    ['beside the same pack', { lines: [line('a', 1)] }, [['a', 4, false, false]]],
    [
      'never onto a line not in stock here',
      { lines: [line('n', 2, { unavailable: true })] },
      [
        ['n', 2, true, false],
        ['pcm-card-5', 3, false, false],
      ],
    ],
    [
      'beside a line with a batch chosen by hand',
      { lines: [line('c', 1, { batch })] },
      [
        ['c', 1, false, true],
        ['pcm-card-5', 3, false, false],
      ],
    ],
    ['entered again: nothing more', { lines: [line('a', 3)], collects: [collect] }, [['a', 3, false, false]]],
    [
      'entered again after its line got a batch: not doubled',
      { lines: [line('a', 3, { batch })], collects: [collect] },
      [['a', 3, false, true]],
    ],
    [
      'entered again after its line was lowered: topped up',
      { lines: [line('a', 1)], collects: [collect] },
      [['a', 3, false, false]],
    ],
  ])('%s', (_name, cart, lines) => {
    const next = withTransfer(cart, transfer, received, 5);
    expect(qtys(next)).toEqual(lines);
    expect(next.collects).toEqual([collect]);
  });

  it('drops a manager’s approval of the discount, as any change of the lines does', () => {
    const cart: Cart = { lines: [], discount: { kind: 'percent', value: 5, approvalToken: 't', approvedBy: 'Bayo' } };
    expect(withTransfer(cart, transfer, received, 5).discount).toEqual({ kind: 'percent', value: 5 });
  });

  it.each<[string, Cart, string[]]>([
    ['its packs on the sale', { lines: [line('a', 3)], collects: [collect] }, ['t7']],
    [
      'its packs on lines of chosen batches',
      { lines: [line('a', 2, { batch }), line('b', 1)], collects: [collect] },
      ['t7'],
    ],
    ['its line removed', { lines: [], collects: [collect] }, []],
    ['its line lowered', { lines: [line('a', 2)], collects: [collect] }, []],
    ['its packs on a line not in stock', { lines: [line('a', 3, { unavailable: true })], collects: [collect] }, []],
    ['kept before packs were recorded with it', { lines: [], collects: [transfer] }, ['t7']],
  ])('is recorded as collected with %s: %j', (_name, cart, ids) => {
    expect(coveredCollects(cart).map((c) => c.id)).toEqual(ids);
  });
});
