// The counter's search and barcode reading against plain linear scans of the
// same data: vitest prints each case's rate and spread, and the ratio to the
// baseline of its group.
import { bench, describe } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import { searchOffline, searchPriceList } from '../src/lib/catalogue/offlinePicking';
import { parseGs1 } from '../src/lib/catalogue/parseGs1';
import { priceList, scans } from './priceList';

const PRODUCTS = 20_000;
const list = priceList(PRODUCTS);
const texts = scans(100_000);
const stored = { asOf: '2026-12-16T08:00:00.000Z', products: list };
// The desktop store answers a page with JSON text, as the bridge does.
const storedText = JSON.stringify(stored);
installFakeShell({ cache: { 'prices:b1': stored } });

let sink = 0;

describe(`a keystroke over ${PRODUCTS} products, nothing matching (the whole list is read)`, () => {
  bench('baseline: genericName.includes over the list', () => {
    sink += list.filter((p) => p.genericName.includes('zzq')).length;
  });
  bench('searchPriceList "zzq"', () => {
    sink += searchPriceList(list, 'zzq', 10).length;
  });
  bench('searchPriceList by GTIN', () => {
    sink += searchPriceList(list, '6000000009999', 10).length;
  });
});

describe(`a keystroke through the store over ${PRODUCTS} products (the list kept after the page's first read)`, () => {
  bench('baseline: genericName.includes over the list', () => {
    sink += list.filter((p) => p.genericName.includes('zzq')).length;
  });
  bench('searchOffline "zzq"', async () => {
    sink += (await searchOffline('b1', 'zzq', 10)).length;
  });
  bench('what each keystroke would cost without the kept copy: JSON.parse of the stored list', () => {
    sink += (JSON.parse(storedText) as typeof stored).products.length;
  });
});

describe(`${texts.length} scans`, () => {
  bench('baseline: includes("^") over the scans', () => {
    for (const text of texts) if (text.includes('^')) sink += 1;
  });
  bench('parseGs1 over the scans', () => {
    for (const text of texts) if (parseGs1(text).gtin) sink += 1;
  });
});

export { sink };
