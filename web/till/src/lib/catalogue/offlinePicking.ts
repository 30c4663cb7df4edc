// The cached price list answering for the server: product search and batch
// picking while the till has no connection.
import { offlineCache } from '../offline/offlineCache';
import type { PriceList, PriceListProduct, StockBatch } from '../offline/records';
import type { BatchPick, LinePicks, SearchResult } from '../records';

export type { BatchPick, LinePicks, SearchResult } from '../records';

export const NO_PRICE_LIST = 'This till has no price list yet. Connect once so it can be saved for offline use.';
export const NOT_IN_PRICE_LIST = 'A product in the sale isn’t in this till’s price list.';
export const noBatchText = (genericName: string) => `${genericName} has no batch on this till to sell from.`;
export const onlyExpiredText = (genericName: string) =>
  `Every batch of ${genericName} on this till is past its expiry date, so it can’t be sold.`;

const products = (list: PriceList | undefined): PriceListProduct[] =>
  Array.isArray(list?.products) ? list.products : [];

// One form for a GTIN whether it was stored padded to 14 digits or not.
const gtinKey = (gtin: unknown) => (typeof gtin === 'string' ? gtin.trim().replace(/^0+(?=\d)/, '') : '');

const withUnits = (product: PriceListProduct): SearchResult => ({
  ...product,
  availableUnits: (product.stock ?? []).reduce((sum, s) => sum + s.units, 0),
});

/** The search over a list already read: GTIN match for 8 to 14 digits, else generic name or brand. */
export function searchPriceList(list: readonly PriceListProduct[], text: string, limit: number): SearchResult[] {
  const q = text.trim().toLowerCase();
  const offered = (p: PriceListProduct) => p.status !== 'discontinued';
  if (/^\d{8,14}$/.test(q)) {
    const wanted = gtinKey(q);
    const same = (gtin: unknown) => typeof gtin === 'string' && gtin.endsWith(wanted) && gtinKey(gtin) === wanted;
    return list.filter((p) => offered(p) && (p.packs ?? []).some((pack) => same(pack.gtin))).map(withUnits);
  }
  const found: SearchResult[] = [];
  for (const p of list) {
    if (found.length >= limit) break;
    if (!offered(p)) continue;
    if (
      String(p.genericName ?? '')
        .toLowerCase()
        .includes(q) ||
      String(p.brand ?? '')
        .toLowerCase()
        .includes(q)
    ) {
      found.push(withUnits(p));
    }
  }
  return found;
}

/** Never fails: no price list, or one that cannot be read, finds nothing. */
export async function searchOffline(branchId: string, text: string, limit: number): Promise<SearchResult[]> {
  try {
    return searchPriceList(products(await offlineCache.priceList.get(branchId)), text, limit);
  } catch {
    return [];
  }
}

/** "YYYY-MM-DD" of the PC's own calendar day. */
export function today(): string {
  const now = new Date();
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

/** A batch whose expiry day has passed by `day`; one without a readable date is not refused on a guess. */
export const isExpired = (batch: { expiresOn?: unknown }, day: string): boolean =>
  typeof batch.expiresOn === 'string' &&
  /^\d{4}-\d{2}-\d{2}/.test(batch.expiresOn) &&
  batch.expiresOn.slice(0, 10) < day;

const pickOf = (batch: StockBatch, qty: number): BatchPick => ({
  batchId: batch.batchId,
  batchNumber: batch.batchNumber,
  expiresOn: batch.expiresOn,
  locationId: batch.locationId,
  locationName: batch.locationName,
  qty,
});

/**
 * Starts reading the branch's price list, so that the pick when payment is
 * taken finds it read already. Never rejects; a failed read is asked again.
 */
export function preparePickOffline(branchId: string): void {
  offlineCache.priceList.get(branchId).catch(() => {});
}

/**
 * Batches for sale lines without a chosen batch or held item, in the cached
 * stock order. It never refuses for want of stock: what the batches cannot
 * cover goes on the last batch taken, and the server reports any conflict at
 * sync. Expired batches are passed over: a pharmacy must not sell them.
 */
export async function pickOffline(
  branchId: string,
  lines: readonly { packId: string; qty: number }[],
): Promise<LinePicks[]> {
  const list = await offlineCache.priceList.get(branchId);
  if (!list) throw new Error(NO_PRICE_LIST);
  const all = products(list);
  const day = today();
  return lines.map((line) => {
    let pack: PriceListProduct['packs'][number] | undefined;
    const product = all.find((p) => (pack = (p.packs ?? []).find((k) => k.id === line.packId)) !== undefined);
    if (!product || !pack) throw new Error(NOT_IN_PRICE_LIST);
    const stock = product.stock ?? [];
    const sellable = stock.filter((batch) => !isExpired(batch, day));
    const picks: BatchPick[] = [];
    let remaining = line.qty;
    for (const batch of sellable) {
      if (remaining <= 0) break;
      const n = Math.min(remaining, Math.floor(batch.units / pack.units));
      if (n > 0) {
        picks.push(pickOf(batch, n));
        remaining -= n;
      }
    }
    if (remaining > 0) {
      const last = picks.at(-1);
      if (last) last.qty += remaining;
      else if (sellable[0]) picks.push(pickOf(sellable[0], remaining));
      else throw new Error(stock.length > 0 ? onlyExpiredText(product.genericName) : noBatchText(product.genericName));
    }
    const price = pack.price?.priceKobo;
    return {
      packId: line.packId,
      productId: product.id,
      unitPriceKobo: typeof price === 'number' ? price : null,
      picks,
    };
  });
}
