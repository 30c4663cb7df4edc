// The hosted API's side of a sale, on a stand-in: the routes the counter and
// the payment page call, answering from the counter seed's price list, and a
// book of every sale the server recorded (POST /sales, or a synced offline
// sale). Like the hosted API, a repeated Idempotency-Key answers the sale it
// recorded first, and a synced clientOpId that matches a recorded attempt
// answers "duplicate".
import { PRICES, TILL_STATE } from './counterSeed';
import type { Session } from '../src/lib/offline/records';
import type { SaleLine, SalePayment } from '../src/lib/offline/queueRecords';
import type { StandInApi } from './standInApi';

export interface RecordedSale {
  via: 'sales' | 'sync';
  key: string | undefined;
  receiptNumber: string;
  lines: SaleLine[];
  payments: SalePayment[];
}

export interface HeldOnServer {
  id: string;
  lines: { packId: string; qty: number }[];
}

export interface SaleBook {
  recorded: RecordedSale[];
  held: HeldOnServer[];
}

const product = (packId: string) => PRICES.products.find((p) => p.packs.some((k) => k.id === packId));

/** Earliest expiry first, whole packs per batch, as the till picks offline. */
function picksFor(packId: string, qty: number) {
  const p = product(packId);
  const units = p?.packs.find((k) => k.id === packId)?.units ?? 1;
  const picks: { batchId: string; batchNumber: string; expiresOn: string; locationId: string; qty: number }[] = [];
  let left = qty;
  for (const s of [...(p?.stock ?? [])].sort((a, b) => a.expiresOn.localeCompare(b.expiresOn))) {
    const n = Math.min(left, Math.floor(s.units / units));
    if (n <= 0) continue;
    picks.push({
      batchId: s.batchId,
      batchNumber: s.batchNumber,
      expiresOn: s.expiresOn,
      locationId: s.locationId,
      qty: n,
    });
    left -= n;
  }
  return { picks, short: left > 0 };
}

/** The batches a pack may be sold from. */
export const batchesOf = (packId: string): string[] => (product(packId)?.stock ?? []).map((s) => s.batchId);

export function installSaleBook(api: StandInApi, session: Session): SaleBook {
  const book: SaleBook = { recorded: [], held: [] };
  const byKey = new Map<string, RecordedSale>();
  const record = (sale: Omit<RecordedSale, 'receiptNumber'>) => {
    const recorded = { ...sale, receiptNumber: `IK-${String(book.recorded.length + 1).padStart(6, '0')}` };
    book.recorded.push(recorded);
    if (sale.key) byKey.set(sale.key, recorded);
    return recorded;
  };

  api.on('GET', '/session', { json: session });
  api.on('GET', '/tills/current/shift', { json: TILL_STATE });
  api.on('GET', '/products', ({ query }) => {
    const text = (query.get('search') ?? '').toLowerCase();
    const bare = (gtin: string | null | undefined) => gtin?.replace(/^0+/, '');
    const found = PRICES.products
      .filter((p) => p.genericName.toLowerCase().startsWith(text) || p.packs.some((k) => bare(k.gtin) === bare(text)))
      .map((p) => ({ ...p, availableUnits: p.stock.reduce((n, s) => n + s.units, 0) }));
    return { json: found };
  });
  api.on('POST', '/sales/pick', ({ body }) => {
    const lines = (body as { lines: { packId: string; qty: number }[] }).lines;
    const out = [];
    for (const l of lines) {
      const { picks, short } = picksFor(l.packId, l.qty);
      if (short)
        return { status: 409, json: { code: 'out_of_stock', message: 'Not enough', details: { packId: l.packId } } };
      const p = product(l.packId);
      out.push({
        packId: l.packId,
        productId: p?.id,
        unitPriceKobo: p?.packs.find((k) => k.id === l.packId)?.price?.priceKobo,
        picks: picks.map((k) => ({ ...k, locationName: 'Shelf A' })),
      });
    }
    return { json: { lines: out } };
  });
  api.on('POST', '/sales', ({ headers, body }) => {
    const key = typeof headers['idempotency-key'] === 'string' ? headers['idempotency-key'] : undefined;
    const again = key ? byKey.get(key) : undefined;
    const sale = body as { lines: SaleLine[]; payments: SalePayment[] };
    const recorded = again ?? record({ via: 'sales', key, lines: sale.lines, payments: sale.payments });
    return { status: 201, json: { id: recorded.receiptNumber, receiptNumber: recorded.receiptNumber } };
  });
  api.on('POST', '/sync', ({ body }) => {
    const ops = (body as { ops: { clientOpId: string; type: string; payload: RecordedSale }[] }).ops;
    const results = ops.map((op) => {
      const seen = byKey.get(op.clientOpId);
      if (seen)
        return {
          clientOpId: op.clientOpId,
          status: 'duplicate',
          original: 'applied',
          receiptNumber: seen.receiptNumber,
        };
      const recorded = record({
        via: 'sync',
        key: op.clientOpId,
        lines: op.payload.lines,
        payments: op.payload.payments,
      });
      return {
        clientOpId: op.clientOpId,
        status: 'applied',
        receiptNumber: recorded.receiptNumber,
        saleId: recorded.receiptNumber,
      };
    });
    return { json: { results } };
  });
  api.on('GET', '/sync/clashes', { json: [] });

  api.on('GET', '/held-sales', () => ({
    json: book.held.map((h, i) => ({
      id: h.id,
      label: `Held sale ${i + 1}`,
      items: h.lines.length,
      totalKobo: 0,
      heldBy: { name: session.user.name },
      till: { name: 'Till 2' },
      heldAt: '2026-12-16T09:00:00.000Z',
    })),
  }));
  let holds = 0;
  api.on('POST', '/held-sales', ({ body }) => {
    const cart = (body as { cart: { lines: (SaleLine & Record<string, unknown>)[] } }).cart;
    const id = `hs-${++holds}`;
    book.held.push({ id, lines: cart.lines.map((l) => ({ packId: l.packId, qty: l.qty })) });
    api.on('POST', `/held-sales/${id}/resume`, () => {
      const i = book.held.findIndex((h) => h.id === id);
      if (i < 0) return { status: 404, json: { code: 'not_found', message: 'That held sale is gone.' } };
      book.held.splice(i, 1);
      return { json: { cart } };
    });
    return { status: 201, json: { id } };
  });
  for (const path of ['/quick-add', '/counter-sales/prescriptions']) api.on('GET', path, { json: [] });
  api.on('GET', '/customer-holds/sent', { json: { sentToday: 0, stillHeld: 0 } });
  api.on('GET', `/branches/${session.branch?.id}/till-staff`, { json: [] });
  return book;
}
