import { describe, expect, it, vi } from 'vitest';
import { pack, priceListProduct, stockBatch } from '../../../test/priceLists';
import type { PriceListProduct, StockBatch } from '../offline/records';

const load = async () => ({ ...(await import('./offlinePicking')), ...(await import('../desktop/tillStore')) });

const batch = stockBatch;
const product = priceListProduct;
const seed = async (products: PriceListProduct[], branchId = 'b1') => {
  const { tillStore } = await load();
  await tillStore.set('cache', `prices:${branchId}`, { asOf: '2026-12-16T08:00:00.000Z', products });
};

describe('searchOffline', () => {
  const list = [
    product('Paracetamol', { brand: 'Panadol', stock: [batch('a', 30), batch('b', 12)] }),
    product('Ibuprofen', { brand: 'Paramol Forte' }),
    product('Paracetamol Syrup', { status: 'discontinued' }),
    ...Array.from({ length: 12 }, (_, i) => product(`Para extra ${i}`)),
    product('Amoxicillin', {
      packs: [pack('amx', '12345678', 21, 'Box', 900)],
    }),
    product('Amoxil padded', {
      packs: [pack('amp', '00000012345678', 21, 'Box', 900)],
    }),
    product('Near miss', {
      packs: [pack('nm', '123456780', 1, 'Box', 1)],
    }),
    product('Gone', {
      status: 'discontinued',
      packs: [pack('g', '12345678', 1, 'Box', 1)],
    }),
    product('Cetirizine', {
      packs: [pack('ct', '05012345678900', 10, 'Box', 700)],
    }),
  ];

  it.each([
    [
      'para by generic name or brand, at most 10',
      'para',
      10,
      ['Paracetamol', 'Ibuprofen', ...Array.from({ length: 8 }, (_, i) => `Para extra ${i}`)],
    ],
    ['any case, trimmed', '  PANADOL ', 10, ['Paracetamol']],
    ['an empty text keeps all, to the limit', '', 3, ['Paracetamol', 'Ibuprofen', 'Para extra 0']],
    ['8 digits match the GTIN however it was padded, with no limit', '12345678', 1, ['Amoxicillin', 'Amoxil padded']],
    ['the 14-digit form of the same GTIN', '00000012345678', 10, ['Amoxicillin', 'Amoxil padded']],
    ['the GTIN without its leading zero, as the Enter lookup sends it', '5012345678900', 2, ['Cetirizine']],
    ['digits never match names', '99999999', 10, []],
  ])('%s', async (_name, text, limit, names) => {
    await seed(list);
    const { searchOffline } = await load();
    expect((await searchOffline('b1', text, limit)).map((p) => p.genericName)).toEqual(names);
  });

  it('adds the units in stock, and finds nothing without a price list', async () => {
    await seed(list);
    const { searchOffline } = await load();
    const [found] = await searchOffline('b1', 'panadol', 10);
    expect(found).toEqual({ ...list[0], availableUnits: 42 });
    expect(await searchOffline('other-branch', 'para', 10)).toEqual([]);
  });
});

describe('pickOffline', () => {
  const picked = async (stock: StockBatch[], qty: number) => {
    await seed([product('Paracetamol', { stock })]);
    const { pickOffline } = await load();
    const [answer] = await pickOffline('b1', [{ packId: 'Paracetamol-box', qty }]);
    return answer;
  };

  it.each([
    [
      '5 packs of 10 from 30, 15 and 40 units',
      [batch('a', 30), batch('b', 15), batch('c', 40)],
      5,
      [
        ['a', 3],
        ['b', 1],
        ['c', 1],
      ],
    ],
    ['5 packs from 30 and 5 units: the rest on the last batch taken', [batch('a', 30), batch('b', 5)], 5, [['a', 5]]],
    ['batches all below one pack: all on the first', [batch('a', 9), batch('b', 4)], 5, [['a', 5]]],
    ['enough in the first batch', [batch('a', 100), batch('b', 100)], 2, [['a', 2]]],
    [
      'an expired batch is passed over',
      [batch('old', 100, '2026-12-15'), batch('a', 20), batch('b', 40)],
      3,
      [
        ['a', 2],
        ['b', 1],
      ],
    ],
    ['a batch expiring today can still be sold', [batch('a', 100, '2026-12-16')], 3, [['a', 3]]],
    ['a batch without a readable date is not refused', [batch('a', 100, '')], 1, [['a', 1]]],
    [
      'expired first, short later: the rest goes on the first sellable',
      [batch('old', 100, '2025-01-01'), batch('a', 5)],
      2,
      [['a', 2]],
    ],
  ])('%s', async (_name, stock, qty, picks) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 16, 9, 0));
    const answer = await picked(stock, qty);
    expect(answer.picks.map((p) => [p.batchId, p.qty])).toEqual(picks);
    expect(answer).toMatchObject({ packId: 'Paracetamol-box', productId: 'Paracetamol', unitPriceKobo: 1_200 });
  });

  const pick = (id: string, qty: number) => {
    const { units: _, ...rest } = batch(id, 0);
    return { ...rest, qty };
  };
  it('answers each line in order with whole batch details, and no price as null', async () => {
    await seed([
      product('Paracetamol', { stock: [batch('a', 30)] }),
      product('Gauze', {
        status: 'discontinued',
        stock: [batch('g', 5)],
        packs: [{ id: 'gz', gtin: null, units: 1, name: 'Roll', canSell: true } as never],
      }),
    ]);
    const { pickOffline } = await load();
    expect(
      await pickOffline('b1', [
        { packId: 'gz', qty: 2 },
        { packId: 'Paracetamol-box', qty: 1 },
      ]),
    ).toEqual([
      { packId: 'gz', productId: 'Gauze', unitPriceKobo: null, picks: [pick('g', 2)] },
      { packId: 'Paracetamol-box', productId: 'Paracetamol', unitPriceKobo: 1_200, picks: [pick('a', 1)] },
    ]);
  });

  it.each([
    ['no price list', null, 'This till has no price list yet. Connect once so it can be saved for offline use.'],
    ['a pack not in the price list', [product('Other')], 'A product in the sale isn’t in this till’s price list.'],
    [
      'no stock entry',
      [product('Paracetamol', { genericName: 'Paracetamol' })],
      'Paracetamol has no batch on this till to sell from.',
    ],
    [
      'only expired batches',
      [product('Paracetamol', { stock: [batch('a', 50, '2026-01-31')] })],
      'Every batch of Paracetamol on this till is past its expiry date, so it can’t be sold.',
    ],
  ])('fails with %s', async (_name, products, message) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 16, 9, 0));
    if (products) await seed(products);
    const { pickOffline } = await load();
    await expect(pickOffline('b1', [{ packId: 'Paracetamol-box', qty: 1 }])).rejects.toThrow(new Error(message));
  });
});
