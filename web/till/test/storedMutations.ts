// Stored records as the pages keep them, and fast-check arbitraries that damage
// them: a member deleted, set to null or to any JSON, or the whole record
// replaced by any JSON.
import fc from 'fast-check';
import { PCM_CARD_LINE } from './counterSeed';
import { priceListProduct, stockBatch, tillState } from './priceLists';

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export const GOOD_SALE = {
  actingUserId: 'u-ada',
  branchId: 'b-ikeja',
  sale: {
    lines: [{ packId: 'pcm-card', qty: 1, batchId: 'pcm-1', locationId: 'shelf', unitPriceKobo: 45_000 }],
    payments: [{ method: 'cash', amountKobo: 45_000, tenderedKobo: 50_000 }],
  },
  summary: { lines: [{ name: 'Paracetamol 500mg tablet', qty: 1, lineTotalKobo: 45_000 }], totalKobo: 45_000 },
  clientOpId: 'op-good',
  offlineNumber: 'IK-T2-0001',
  clientAt: '2026-12-16T13:05:00.000Z',
};

export const GOOD_COUNT_LINE = {
  actingUserId: 'u-ada',
  countLine: { countId: 'c1', batchId: 'pcm-1', locationId: 'shelf', countedQty: 7, name: 'Paracetamol' },
  clientOpId: 'op-count',
  clientAt: '2026-12-16T13:06:00.000Z',
};

const synced = {
  ...GOOD_SALE,
  clientOpId: 'op-synced',
  offlineNumber: 'IK-T2-0002',
  result: { clientOpId: 'op-synced', status: 'duplicate', original: 'clash', receiptNumber: 'R-9' },
  syncedAt: '2026-12-16T14:00:00.000Z',
};

const rx = {
  prescriptionId: 'rx1',
  number: 'RX-1',
  patient: { id: 'pt1', number: 'P-1', name: 'Bola Ade' },
  lines: [
    {
      lineId: 'l1',
      name: 'Amoxicillin 250mg',
      packName: 'Box',
      packUnits: 10,
      batchNumber: 'B1',
      packs: 1,
      unitPriceKobo: 90_000,
      totalKobo: 90_000,
    },
  ],
  totalKobo: 90_000,
  checkedBy: { name: 'Ngozi Eze' },
  checkedAt: '2026-12-16T09:00:00.000Z',
  signOff: { by: { name: 'Ngozi Eze' }, at: '2026-12-16T09:05:00.000Z' },
};

export const GOOD_CART = {
  lines: [{ ...PCM_CARD_LINE, qty: 2, schedule: 'otc' }],
  patient: { id: 'P-1', name: 'Bola Ade' },
  prescriptions: [rx],
  discount: { kind: 'percent', value: 5 },
};

export const GOOD_PRICES = {
  asOf: '2026-12-16T08:00:00.000Z',
  products: [
    priceListProduct('pcm', { genericName: 'Paracetamol', stock: [stockBatch('pcm-1', 240)] }),
    priceListProduct('ctz', { genericName: 'Cetirizine', schedule: 'pom' }),
  ],
};

/** One valid value of each stored record the pages read, by where it lives. */
export const GOOD_RECORDS = {
  'queue sale': GOOD_SALE,
  'queue synced sale': synced,
  'queue count line': GOOD_COUNT_LINE,
  'till-state': tillState({ openedBy: { id: 'u-ada', name: 'Ada Obi' } }),
  prices: GOOD_PRICES,
  staff: [{ id: 'u-ada', name: 'Ada Obi', initials: 'AO', roleLabel: 'Cashier', lastActiveAt: null }],
  credential: {
    credential: 'aa.bb.cc',
    expiresAt: '2030-01-01T00:00:00.000Z',
    claims: { sub: 'u-ada', dev: 'till-4', pin: 'x' },
  },
  'head-office': { savedAt: 1, state: [{ queryKey: ['a'], data: 1 }] },
  cart: GOOD_CART,
  device: { token: 'd1.b-ikeja.till-4.sig', branchId: 'b-ikeja', branchName: 'Ikeja Branch', tillName: 'Till 2' },
} as const;

export type StoredKind = keyof typeof GOOD_RECORDS;

function paths(value: Json, at: (string | number)[] = []): (string | number)[][] {
  if (value === null || typeof value !== 'object') return [at];
  const inner = Array.isArray(value)
    ? value.flatMap((item, i) => paths(item, [...at, i]))
    : Object.entries(value).flatMap(([key, item]) => paths(item, [...at, key]));
  return [at, ...inner];
}

function changed(value: Json, path: (string | number)[], to: Json | undefined): Json | undefined {
  if (path.length === 0) return to;
  const [head, ...rest] = path;
  if (Array.isArray(value)) {
    const copy = [...value];
    const inner = changed(copy[head as number], rest, to);
    if (inner === undefined) copy.splice(head as number, 1);
    else copy[head as number] = inner;
    return copy;
  }
  const copy = { ...(value as Record<string, Json>) };
  const inner = changed(copy[head as string], rest, to);
  if (inner === undefined) delete copy[head as string];
  else copy[head as string] = inner;
  return copy;
}

const anyJson = fc.jsonValue({ maxDepth: 2 }) as fc.Arbitrary<Json>;

/** The value with one member (or itself) deleted, nulled or replaced; or any JSON. */
export function mutated(value: Json): fc.Arbitrary<Json> {
  const all = paths(value);
  const one = fc.record({
    at: fc.nat({ max: all.length - 1 }),
    to: fc.oneof(fc.constant(undefined), fc.constant(null), anyJson),
  });
  return fc.oneof(
    { weight: 4, arbitrary: one.map(({ at, to }) => changed(value, all[at], to) ?? null) },
    { weight: 1, arbitrary: anyJson },
  );
}

/** Valid values of the record, and damaged ones. */
export const storedValue = (kind: StoredKind): fc.Arbitrary<Json> =>
  fc.oneof(
    { weight: 1, arbitrary: fc.constant(GOOD_RECORDS[kind] as unknown as Json) },
    { weight: 5, arbitrary: mutated(GOOD_RECORDS[kind] as unknown as Json) },
  );
