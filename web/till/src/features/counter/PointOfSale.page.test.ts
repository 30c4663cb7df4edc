// @vitest-environment node
// The counter on the built "/pos" page with no connection: the cached price
// list answers the search, the cart is the page's own.
import { describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { counterSeed } from '../../../test/counterSeed';

const pages = pagesForSuite();

describe('the counter offline', () => {
  it('shows the empty counter with the search focused', async () => {
    const till = await pages.open('/pos', { offline: true, ...counterSeed() });
    const search = till.page.getByPlaceholder('Scan a barcode, or enter a product name');
    await expect.poll(() => search.evaluate((el) => el === document.activeElement)).toBe(true);
    await shot(till.page, 'counter-empty');
    expect(till.errors).toEqual([]);
    expect(till.violations).toEqual([]);
  });
});
