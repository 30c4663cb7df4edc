import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { availableLines, pickRequest, type Cart, type CartLine } from '../../lib/cart';
import { coveringPicks, offlineSale, saleLines, saleRequest, saleSummary } from './saleRequest';

const line = (packId: string, name: string, qty: number, unitPriceKobo: number, more: object = {}): CartLine =>
  ({
    key: `${packId}-1`,
    productId: packId,
    packId,
    name,
    packName: 'Box',
    packUnits: 1,
    unitPriceKobo,
    qty,
    department: 'medicines',
    ...more,
  }) as CartLine;
const cash = [{ method: 'cash' as const, amountKobo: 260_000, tenderedKobo: 300_000 }];

describe('sale lines', () => {
  const cart: Cart = {
    lines: [
      line('vitc-10', 'Vitamin C', 2, 65_000),
      line('amox-21', 'Amoxicillin', 1, 90_000, {
        batch: { batchId: 'b-amox-2', locationId: 'shelf', reason: 'short dated first' },
      }),
      line('zinc-1', 'Zinc', 3, 10_000, { unavailable: true }),
      line('ors-1', 'ORS', 3, 5_000, {
        hold: {
          id: 'hold-7',
          batches: [
            { batchId: 'b-ors-1', locationId: 'store', packs: 2 },
            { batchId: 'b-ors-2', locationId: 'shelf', packs: 1 },
          ],
        },
      }),
    ],
  };
  // 2 packs over cached batches of 1 and 5 packs, in that order, as the price list picks them.
  const picked = [
    {
      packId: 'vitc-10',
      picks: [
        { batchId: 'b-vitc-1', locationId: 'shelf', qty: 1 },
        { batchId: 'b-vitc-2', locationId: 'shelf', qty: 1 },
      ],
    },
  ];

  it('asks picks only for lines with neither a chosen batch nor a held item', () => {
    expect(pickRequest(cart)).toEqual([{ packId: 'vitc-10', qty: 2 }]);
  });

  it('gives one line per batch, in cart order, and leaves out what is not in stock', () => {
    expect(saleLines(cart, picked)).toEqual([
      { packId: 'vitc-10', qty: 1, batchId: 'b-vitc-1', locationId: 'shelf', unitPriceKobo: 65_000 },
      { packId: 'vitc-10', qty: 1, batchId: 'b-vitc-2', locationId: 'shelf', unitPriceKobo: 65_000 },
      {
        packId: 'amox-21',
        qty: 1,
        batchId: 'b-amox-2',
        locationId: 'shelf',
        unitPriceKobo: 90_000,
        batchReason: 'short dated first',
      },
      {
        packId: 'ors-1',
        qty: 2,
        batchId: 'b-ors-1',
        locationId: 'store',
        unitPriceKobo: 5_000,
        customerHoldId: 'hold-7',
      },
      {
        packId: 'ors-1',
        qty: 1,
        batchId: 'b-ors-2',
        locationId: 'shelf',
        unitPriceKobo: 5_000,
        customerHoldId: 'hold-7',
      },
    ]);
  });

  it('keeps the summary line whole while its batches split', () => {
    expect(saleSummary(cart, 235_000)).toEqual({
      lines: [
        { name: 'Vitamin C', qty: 2, lineTotalKobo: 130_000 },
        { name: 'Amoxicillin', qty: 1, lineTotalKobo: 90_000 },
        { name: 'ORS', qty: 3, lineTotalKobo: 15_000 },
      ],
      totalKobo: 235_000,
    });
  });
});

describe('sale lines of repeated packs', () => {
  // A picker that answers each requested line in order, split over batches of at most 2 packs.
  const pickAll = (cart: Cart) =>
    pickRequest(cart).map(({ packId, qty }, at) => ({
      packId,
      picks: Array.from({ length: Math.ceil(qty / 2) }, (_, n) => ({
        batchId: `${packId}-${at}-${n}`,
        locationId: 'shelf',
        qty: Math.min(2, qty - 2 * n),
      })),
    }));
  const packsOf = (lines: readonly { packId: string; qty: number }[]) => {
    const sums = new Map<string, number>();
    for (const l of lines) sums.set(l.packId, (sums.get(l.packId) ?? 0) + l.qty);
    return Object.fromEntries([...sums].sort());
  };

  it('gives each of two lines of one pack its own batches: 3 and 1 stay 4 packs', () => {
    // a second scan after a chosen batch appends a line; "Keep" then clears the first line's batch
    const cart: Cart = {
      lines: [line('pk', 'Paracetamol', 3, 500), { ...line('pk', 'Paracetamol', 1, 500), key: 'pk-2' }],
    };
    const lines = saleLines(cart, pickAll(cart));
    expect(lines.map((l) => [l.batchId, l.qty])).toEqual([
      ['pk-0-0', 2],
      ['pk-0-1', 1],
      ['pk-1-0', 1],
    ]);
  });

  it('always carries the cart’s quantity and money of every pack', () => {
    const kind = fc.constantFrom('plain', 'plain', 'batch', 'hold', 'unavailable');
    const cartLine = fc.record({ packId: fc.constantFrom('a', 'b', 'c'), qty: fc.integer({ min: 1, max: 7 }), kind });
    fc.assert(
      fc.property(fc.array(cartLine, { maxLength: 8 }), (drawn) => {
        const cart: Cart = {
          lines: drawn.map(({ packId, qty, kind }, i) => {
            const base = { ...line(packId, packId, qty, 100 + packId.charCodeAt(0)), key: `${packId}-${i}` };
            if (kind === 'batch')
              return {
                ...base,
                batch: {
                  batchId: `chosen-${i}`,
                  batchNumber: 'B',
                  expiresOn: '2030-01-31',
                  locationId: 'l',
                  reason: 'asked',
                },
              };
            if (kind === 'hold')
              return {
                ...base,
                hold: {
                  id: `h${i}`,
                  number: `SH-${i}`,
                  fromBranchName: 'VI',
                  batches: [{ batchId: `held-${i}`, locationId: 'l', packs: qty }],
                },
              };
            return kind === 'unavailable' ? { ...base, unavailable: true as const } : base;
          }),
        };
        const lines = saleLines(cart, pickAll(cart));
        expect(packsOf(lines)).toEqual(packsOf(availableLines(cart)));
        const money = (ls: readonly { qty: number; unitPriceKobo: number }[]) =>
          ls.reduce((sum, l) => sum + l.qty * l.unitPriceKobo, 0);
        expect(money(lines)).toBe(money(availableLines(cart)));
      }),
    );
  });
});

describe('sale records', () => {
  const lines = [{ packId: 'p', qty: 1, batchId: 'b', locationId: 'l', unitPriceKobo: 260_000 }];
  const timing = {
    firstItemAt: '2026-12-14T13:00:00.000Z',
    paidAt: '2026-12-14T13:05:00.000Z',
    taps: 3,
    keys: 9,
    tapsAfterLastItem: 1,
    scans: 1,
    searches: 0,
    quickAdds: 0,
  };
  const bare: Cart = { lines: [line('p', 'Paracetamol', 1, 260_000)] };
  const full: Cart = {
    ...bare,
    patient: { id: 'P-0042', name: 'Ada Obi' },
    discount: { kind: 'percent', value: 10, approvalToken: 'tok-1', approvedBy: 'Mrs Bello' },
    prescriptions: [{ prescriptionId: 'rx-1' }, { prescriptionId: 'rx-2' }] as Cart['prescriptions'],
    collects: [{ id: 'tr-5', number: 'TO-5' }],
  };

  it.each([
    ['no patient, no discount', bare, undefined, { lines, payments: cash }],
    [
      'discount kind and value only, with the patient',
      full,
      undefined,
      { lines, discount: { kind: 'percent', value: 10 }, payments: cash, patientId: 'P-0042' },
    ],
    ['timing when timed', bare, timing, { lines, payments: cash, timing }],
  ] as const)('queues %s', (_name, cart, time, expected) => {
    const sale = offlineSale(cart, lines, cash, time);
    expect(sale).toEqual(expected);
    expect(Object.keys(sale)).toEqual(Object.keys(expected));
  });

  it('gives the summary its patient only when the cart has one', () => {
    expect(saleSummary(full, 234_000).patient).toEqual({ id: 'P-0042', name: 'Ada Obi' });
    expect('patient' in saleSummary(bare, 260_000)).toBe(false);
  });

  it('sends the approval, collections and prescriptions online', () => {
    expect(saleRequest(full, lines, cash, timing, timing.firstItemAt)).toEqual({
      lines,
      discount: { kind: 'percent', value: 10 },
      discountApprovalToken: 'tok-1',
      payments: cash,
      patientId: 'P-0042',
      timing,
      basketStartedAt: timing.firstItemAt,
      collectsTransferIds: ['tr-5'],
      prescriptionIds: ['rx-1', 'rx-2'],
    });
    // a transfer collected with the sale goes only with its packs
    const collecting = (qty: number) => ({
      ...bare,
      collects: [{ id: 'tr-6', number: 'TO-6', packs: [{ packId: 'p', qty }] }],
    });
    expect(saleRequest(collecting(1), lines, cash, undefined, undefined).collectsTransferIds).toEqual(['tr-6']);
    expect('collectsTransferIds' in saleRequest(collecting(2), lines, cash, undefined, undefined)).toBe(false);
    expect(saleRequest({ ...bare, collects: [], prescriptions: [] }, lines, cash, undefined, undefined)).toEqual({
      lines,
      payments: cash,
    });
  });
});

describe('buildSaleLines offline', () => {
  it('splits 2 packs over cached batches of 1 and 5 packs, in that order', async () => {
    const { tillStore } = await import('../../lib/desktop/tillStore');
    const { buildSaleLines } = await import('./saleRequest');
    const stock = (batchId: string, units: number) => ({
      batchId,
      batchNumber: batchId,
      expiresOn: '2030-01-31',
      locationId: 'shelf',
      locationName: 'Shelf',
      units,
    });
    await tillStore.set('cache', 'prices:br-1', {
      asOf: '2026-12-16T08:00:00.000Z',
      products: [
        {
          id: 'vitc',
          genericName: 'Vitamin C',
          strength: '1000mg',
          status: 'active',
          schedule: 'otc',
          form: 'Tablet',
          department: 'medicines',
          packs: [{ id: 'vitc-10', gtin: null, units: 10, name: 'Box', canSell: true, price: { priceKobo: 65_000 } }],
          stock: [stock('b-1', 10), stock('b-2', 50)],
        },
      ],
    });
    const cart: Cart = { lines: [line('vitc-10', 'Vitamin C', 2, 65_000)] };
    expect(await buildSaleLines(cart, 'br-1', true)).toEqual([
      { packId: 'vitc-10', qty: 1, batchId: 'b-1', locationId: 'shelf', unitPriceKobo: 65_000 },
      { packId: 'vitc-10', qty: 1, batchId: 'b-2', locationId: 'shelf', unitPriceKobo: 65_000 },
    ]);
    await expect(buildSaleLines({ lines: [line('gone', 'Gone', 1, 1)] }, 'br-1', true)).rejects.toThrow(
      'A product in the sale isn’t in this till’s price list.',
    );
  });
});

describe('the server’s picks must cover the cart', () => {
  const wanted = [
    { packId: 'vitc-10', qty: 3 },
    { packId: 'amox-21', qty: 1 },
  ];
  const pick = (batchId: string, qty: number) => ({ batchId, locationId: 'shelf', qty });
  const sound = [
    { packId: 'vitc-10', productId: 'vitc', picks: [pick('b1', 2), pick('b2', 1)] },
    { packId: 'amox-21', productId: 'amox', picks: [pick('b3', 1)] },
  ];
  it('takes an answer whose batches add up to every line', () => {
    expect(coveringPicks(wanted, sound)).toBe(sound);
  });
  it.each<[string, unknown]>([
    ['fewer packs than the line', [{ ...sound[0], picks: [pick('b1', 2)] }, sound[1]]],
    ['more packs than the line', [{ ...sound[0], picks: [pick('b1', 2), pick('b2', 2)] }, sound[1]]],
    ['a line left out', [sound[0]]],
    ['an extra line', [...sound, sound[1]]],
    ['the lines in another order', [sound[1], sound[0]]],
    ['a line without batches', [sound[0], { ...sound[1], picks: [] }]],
    ['a batch of no packs', [{ ...sound[0], picks: [pick('b1', 3), pick('b2', 0)] }, sound[1]]],
    ['a quantity in text', [{ ...sound[0], picks: [pick('b1', 2), { ...pick('b2', 1), qty: '1' }] }, sound[1]]],
    ['a batch without its id', [{ ...sound[0], picks: [pick('', 3)] }, sound[1]]],
    ['no list at all', { lines: sound }],
    ['nothing', null],
  ])('refuses %s, so nothing is recorded', (_name, answer) => {
    expect(() => coveringPicks(wanted, answer)).toThrow(
      expect.objectContaining({
        code: 'server',
        message: 'An unexpected error occurred. Try again; if it persists, contact support.',
      }),
    );
  });
});
