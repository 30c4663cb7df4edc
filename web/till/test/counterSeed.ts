// A till ready to sell offline: a signed-in cashier, this device as the
// branch's till, an open shift and a cached price list.
import { deviceRecordText, makeSession } from './sessions';
import type { Page } from 'playwright-core';
import type { OpenOptions, OpenPage, Pages } from './pages/harness';
import type { StandInApi } from './standInApi';
import type { Cart } from '../src/lib/cart';
import type { PriceListProduct, Session } from '../src/lib/offline/records';
import type { QueuedSale } from '../src/lib/offline/queueRecords';
import { pack, priceListProduct, stockBatch, tillState } from './priceLists';

const stock = (batchId: string, units: number, expiresOn = '2028-03-31') => ({
  ...stockBatch(batchId, units, expiresOn),
  batchNumber: `L-${batchId}`,
});
const product = (id: string, genericName: string, fields: Partial<PriceListProduct>) =>
  priceListProduct(id, {
    genericName,
    packs: [pack(`${id}-card`, null, 12, 'Card', 45_000)],
    stock: [stock(`${id}-1`, 240)],
    ...fields,
  });

/** A card of paracetamol on the counter, as the cart stores it. */
export const PCM_CARD_LINE = {
  key: 'pcm-card-1',
  productId: 'pcm',
  packId: 'pcm-card',
  name: 'Paracetamol 500mg tablet',
  packName: 'Card',
  packUnits: 12,
  unitPriceKobo: 45_000,
  qty: 1,
  department: 'medicines',
};

export const PRICES = {
  asOf: '2026-12-16T08:00:00.000Z',
  products: [
    product('pcm', 'Paracetamol', { brand: 'Panadol' }),
    product('ctz', 'Cetirizine', {
      strength: '10mg',
      packs: [pack('ctz-box', '05012345678900', 10, 'Box', 70_000)],
      stock: [stock('ctz-1', 10), stock('ctz-2', 100, '2029-01-31')],
    }),
    product('vtc', 'Vitamin C', {
      strength: '1000mg',
      department: 'groceries',
      packs: [pack('vtc-tube', '06001234567892', 1, 'Tube', 150_050)],
    }),
    product('ors', 'Oral Rehydration Salts', {
      strength: '20.5g',
      form: 'Sachet',
      packs: [pack('ors-sachet', null, 1, 'Sachet', 30_000)],
      stock: [],
    }),
    product('amx', 'Amoxicillin', { schedule: 'pom' as const, strength: '250mg', form: 'Capsule', brand: 'Amoxil' }),
    product('trm', 'Tramadol', { schedule: 'cd' as const, strength: '50mg', form: 'Capsule' }),
  ],
};

/** A quick pick of the stand-in API's answer. */
export const EVA_WATER = {
  productId: 'wtr',
  packId: 'wtr-btl',
  name: 'Eva Water',
  form: '75cl',
  packName: 'Bottle',
  packUnits: 1,
  unitPriceKobo: 30_000,
  department: 'groceries',
  schedule: 'otc',
  availableUnits: 40,
};

export const TILL_STATE = tillState({ openedBy: { id: 'u-ada', name: 'Ada Obi' } });

export const cashier = (changes: Parameters<typeof makeSession>[0] = {}): Session =>
  makeSession({
    permissions: ['sell', 'discount'],
    onDuty: false,
    branch: { id: 'b-ikeja', name: 'Ikeja Branch', live: true, kind: 'community', pharmacistOnDuty: false },
    limits: { discountPct: 10, discountKobo: 500_000 },
    ...changes,
  });

export function counterSeed(
  options: { session?: Session; tillState?: unknown; cart?: unknown } = {},
): Pick<OpenOptions, 'store' | 'localStorage'> {
  const session = options.session ?? cashier();
  const device = deviceRecordText();
  const branchId = session.branch?.id ?? 'b-ikeja';
  return {
    store: {
      local: { 'quillon.device': JSON.parse(device) },
      cache: { [`prices:${branchId}`]: PRICES, 'till-state': options.tillState ?? TILL_STATE },
    },
    localStorage: {
      'qln-session': JSON.stringify({ session, locked: false }),
      'quillon.device': device,
      ...(options.cart ? { [`qln.cart.${branchId}`]: JSON.stringify(options.cart) } : {}),
    },
  };
}

export const SEARCH = 'Scan a barcode, or enter a product name';
export const searchField = (page: Page) => page.getByRole('combobox', { name: SEARCH });
export const readCart = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('qln.cart.b-ikeja') ?? '{"lines":[]}')) as Promise<Cart>;

/** Types into the counter's search and takes the first product whose name starts with the text. */
export async function addBySearch(page: Page, text: string): Promise<void> {
  await searchField(page).fill(text);
  // the list keeps the last answer until the new one comes
  await page
    .getByRole('listbox', { name: 'Products' })
    .getByRole('option')
    .first()
    .filter({ hasText: new RegExp(`^${text}`, 'i') })
    .waitFor();
  await page.keyboard.press('Enter');
}

/** "/pos" (or `path`) online against the stand-in API, once its search field shows. */
export async function openCounterOnline(
  pages: Pages,
  api: StandInApi,
  { session, cart, path = '/pos' }: { session: Session; cart?: unknown; path?: string },
): Promise<OpenPage> {
  const till = await pages.open(path, { api, ...counterSeed({ session, cart }) });
  await searchField(till.page).waitFor();
  return till;
}

/** A sale queued on this till at 14:05 in Lagos: one Paracetamol card, cash ₦500 for ₦450. */
export const QUEUED: QueuedSale = {
  actingUserId: 'u-ada',
  branchId: 'b-ikeja',
  sale: { lines: [], payments: [{ method: 'cash', amountKobo: 45_000, tenderedKobo: 50_000 }] },
  summary: { lines: [{ name: 'Paracetamol 500mg tablet', qty: 1, lineTotalKobo: 45_000 }], totalKobo: 45_000 },
  clientOpId: 'op-1',
  offlineNumber: 'IK-T2-0001',
  clientAt: '2026-12-16T13:05:00.000Z',
};
