// @vitest-environment node
// The built pages in Chromium over a till store holding damaged records: the
// counter and the sync page draw, search and list without a page error, and
// the sound queued sale is still listed.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { counterSeed, searchField } from '../counterSeed';
import { GOOD_RECORDS, GOOD_SALE, storedValue } from '../storedMutations';
import { pagesForSuite, shot } from './harness';

const pages = pagesForSuite();
const SYNCED = GOOD_RECORDS['queue synced sale'];

const damagedStore = fc.record({
  tillState: storedValue('till-state'),
  prices: storedValue('prices'),
  cart: storedValue('cart'),
  queued: fc.array(storedValue('queue sale'), { minLength: 1, maxLength: 3 }),
});

// A few seeded samples, and the cases that once failed, kept as they were found.
const SAMPLES = fc.sample(damagedStore, { numRuns: 3, seed: 41 });
const FOUND = [
  {
    tillState: { till: { name: 'Till 2' }, shift: { openedAt: 'x', floatCountedKobo: 0, leftOpen: false } },
    prices: { asOf: '2026-12-16T08:00:00.000Z', products: [{ id: 'odd', schedule: 'gsl' }] },
    cart: { lines: [], prescriptions: [{ checkedAt: 'not a date' }] },
    queued: [{ actingUserId: 'u-ada', clientOpId: 'op-bare', clientAt: '2026-12-16T13:00:00.000Z' }],
  },
];

describe('damaged stored records on the built pages', () => {
  it.each([...FOUND, ...SAMPLES].map((seed, i) => [i, seed] as const))('case %i: no page error', async (i, damaged) => {
    const seed = counterSeed({ tillState: damaged.tillState, cart: damaged.cart });
    const queue = Object.fromEntries([
      [GOOD_SALE.clientOpId, GOOD_SALE],
      [SYNCED.clientOpId, SYNCED],
      ...damaged.queued.map((value, at) => [`damaged-${at}`, value]),
    ]);
    const store = {
      ...seed.store,
      cache: { ...seed.store?.cache, 'prices:b-ikeja': damaged.prices },
      queue,
    };
    const till = await pages.open('/pos', { offline: true, ...seed, store });
    const { page } = till;
    // the counter, or the card that stands in for it
    await page.locator('[role="combobox"], .pos-gate-card, .load-error').first().waitFor();
    if (await searchField(page).count()) {
      await searchField(page).fill('para');
      await page
        .getByRole('listbox', { name: 'Products' })
        .or(page.getByText(/No product matches/))
        .first()
        .waitFor();
    }
    if (i === 0) await shot(page, 'stored-damaged-counter');
    await till.goto('/pos/sync');
    await page.getByText('Offline · sales are saved on this till').waitFor();
    await page.getByRole('cell', { name: new RegExp(SYNCED.result.receiptNumber) }).waitFor();
    if (i === 0) await shot(page, 'stored-damaged-sync');
    expect(await page.getByRole('heading', { name: 'Page error' }).count()).toBe(0);
    expect(till.errors).toEqual([]);
    await till.close();
  });
});
