// Price-list and till records as the server caches them, and a sale as the till queues it, for tests.
import type { Pack, PriceListProduct, StockBatch, TillState } from '../src/lib/offline/records';

export const pack = (id: string, gtin: string | null, units: number, name: string, priceKobo: number): Pack => ({
  id,
  gtin,
  units,
  name,
  canSell: true,
  price: { priceKobo },
});

export const stockBatch = (batchId: string, units: number, expiresOn = '2030-01-31'): StockBatch => ({
  batchId,
  batchNumber: `BN-${batchId}`,
  expiresOn,
  locationId: 'shelf',
  locationName: 'Shelf A',
  units,
});

/** A product named after its id, with one box of 10 at ₦12 and no stock unless told otherwise. */
export const priceListProduct = (id: string, fields: Partial<PriceListProduct> = {}): PriceListProduct => ({
  id,
  genericName: id,
  strength: '500mg',
  brand: null,
  status: 'active',
  schedule: 'otc',
  form: 'Tablet',
  department: 'medicines',
  packs: [pack(`${id}-box`, null, 10, 'Box', 1_200)],
  stock: [],
  ...fields,
});

/** Till 2 with a shift Ada Obi opened at 07:30 UTC, unless told otherwise. */
export const tillState = (shift: Partial<NonNullable<TillState['shift']>> | null = {}): TillState => ({
  till: { name: 'Till 2' },
  shift: shift && {
    openedBy: { id: 'u1', name: 'Ada Obi' },
    openedAt: '2026-12-16T07:30:00.000Z',
    floatCountedKobo: 2_000_000,
    leftOpen: false,
    ...shift,
  },
  floatKobo: 2_000_000,
  sharedTills: true,
});

/** A cash sale of one pack, queued under `clientOpId`. */
export const queuedSale = (clientOpId: string) => ({
  actingUserId: 'A',
  branchId: 'b9',
  sale: {
    lines: [{ packId: 'pk1', qty: 1, batchId: 'bt1', locationId: 'loc1', unitPriceKobo: 500 }],
    payments: [{ method: 'cash', amountKobo: 500 }],
  },
  summary: { lines: [{ name: 'Paracetamol', qty: 1, lineTotalKobo: 500 }], totalKobo: 500 },
  clientOpId,
  offlineNumber: 'IK-T2-0001',
  clientAt: '2026-12-16T10:00:00.000Z',
});
