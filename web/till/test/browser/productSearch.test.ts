// @vitest-environment node
// The counter's search box in Chromium with no connection: the cached price
// list answers, the keyboard chooses, a scanner's burst adds one product.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { PriceListProduct } from '../../src/lib/offline/records';
import { SHOTS_DIR } from '../pages/harness';
import { pack, priceListProduct, stockBatch, tillState } from '../priceLists';
import { bundleForBrowser } from './bundle';
import { launchChromium, type Chromium } from './chromium';

// Every product: a card of 12 at ₦450, with 240 tablets on the shelf unless told otherwise.
const product = (id: string, genericName: string, fields: Partial<PriceListProduct>) =>
  priceListProduct(id, {
    genericName,
    packs: [pack(`${id}-card`, null, 12, 'Card of 12', 45_000)],
    stock: [stockBatch(`${id}-1`, 240)],
    ...fields,
  });
const PRICES = {
  asOf: '2026-12-16T08:00:00.000Z',
  products: [
    product('pcm', 'Paracetamol', { brand: 'Panadol' }),
    product('pcm-syr', 'Paracetamol', { strength: '120mg/5ml', form: 'Syrup', brand: 'Emzor', stock: [] }),
    product('ctz', 'Cetirizine', {
      strength: '10mg',
      packs: [pack('ctz-box', '05012345678900', 10, 'Box', 70_000)],
    }),
    product('amx', 'Amoxicillin', { schedule: 'pom', strength: '250mg', form: 'Capsule', brand: 'Amoxil' }),
    product('trm', 'Tramadol', { schedule: 'cd', strength: '50mg', form: 'Capsule' }),
    product('par-old', 'Paraffin', { status: 'discontinued' }),
  ],
};

let script = '';
let style = '';
let chromium: Chromium;
beforeAll(async () => {
  ({ script, style } = await bundleForBrowser(join(__dirname, 'counterPiecesEntry.tsx')));
  chromium = await launchChromium('Africa/Lagos');
  // No connection: every request off the page fails, so the API client reports "offline".
  await chromium.context.route(/^https?:/, (route) => route.abort('internetdisconnected'));
}, 120_000);
afterAll(() => chromium?.close());

async function openCounter(): Promise<Page> {
  const page = await chromium.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.setContent(
    '<!doctype html><html lang="en" class="font-manrope font-oswald"><body><div id="root"></div></body></html>',
  );
  await page.evaluate((seed) => (window.qlnSeed = seed), { 'prices:b1': PRICES, 'till-state': tillState() });
  await page.addStyleTag({ content: style });
  await page.addScriptTag({ content: script });
  return page;
}

// Generous: the checks wait on what the page shows, and a loaded machine is slow to show it.
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 30_000, interval: 50 });
const picks = (page: Page) => page.evaluate(() => window.qlnPicks);
const field = (page: Page) => page.getByRole('combobox', { name: 'Scan a barcode, or enter a product name' });
const rows = (page: Page) => page.getByRole('listbox', { name: 'Products' }).getByRole('option');
async function shot(page: Page, name: string) {
  await mkdir(SHOTS_DIR, { recursive: true });
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.screenshot({ path: join(SHOTS_DIR, `${name}.png`) });
}

describe('ProductSearch in Chromium, offline', () => {
  it('finds by typing, moves with the arrow keys, picks with Enter; the chip reads the cached till', async () => {
    const page = await openCounter();
    await poll(() => page.getByText('Till 2 · shift opened 08:30 by Ada Obi · float ₦20,000').count()).toBe(1);
    await field(page).click();
    await page.keyboard.type('para');
    await poll(() => rows(page).allInnerTexts()).toHaveLength(2);
    const [first, second] = await rows(page).allInnerTexts();
    expect(first).toContain('Paracetamol 500mg tablet');
    expect(first).toContain('Panadol · OTC');
    expect(first).toContain('₦450 / card of 12');
    expect(first).toContain('20 cards of 12 here');
    expect(second).toContain('None here');
    await shot(page, 'product-search-results');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    expect(await rows(page).nth(1).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('Enter');
    await poll(() => picks(page)).toEqual([{ id: 'pcm-syr', source: 'search' }]);
    expect(await field(page).inputValue()).toBe('');
    expect(await page.getByRole('listbox', { name: 'Products' }).isHidden()).toBe(true);

    await page.keyboard.type('xyzzy');
    await poll(() =>
      page.getByText('No product matches “xyzzy”. Check the spelling, or scan the barcode.').count(),
    ).toBe(1);
  });

  it('marks prescription-only products locked and controlled drugs as dispensed from the queue', async () => {
    const page = await openCounter();
    await field(page).click();
    await page.keyboard.type('amox');
    await poll(() => rows(page).allInnerTexts()).toEqual([expect.stringContaining('Amoxicillin 250mg capsule')]);
    expect(await rows(page).first().innerText()).toContain('No pharmacist on duty');
    expect(await rows(page).first().getAttribute('class')).toContain('product-row-locked');
    await shot(page, 'product-search-locked');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Duty Status' }).click();
    await shot(page, 'duty-status-popover');
    await field(page).click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('tram');
    // the earlier answer stays on screen until the new one is in
    await poll(() => rows(page).allInnerTexts()).toEqual([expect.stringContaining('Tramadol 50mg capsule')]);
    const tramadol = await rows(page).first().innerText();
    expect(tramadol).toContain('Prescription required');
    expect(tramadol).toContain('Dispensed from the queue');
  });

  it('a scanner burst of a GTIN or an element string adds exactly one product; F2 focuses the field', async () => {
    const page = await openCounter();
    await page.getByRole('button', { name: 'Somewhere else' }).focus();
    await page.keyboard.press('F2');
    expect(await field(page).evaluate((el) => el === document.activeElement)).toBe(true);
    // A scanner types its code a few milliseconds a key and ends it with Enter.
    await page.keyboard.type('5012345678900', { delay: 4 });
    await page.keyboard.press('Enter');
    await poll(() => picks(page)).toEqual([{ id: 'ctz', source: 'scan' }]);
    await page.keyboard.type(']C10105012345678900^10ABC', { delay: 4 });
    await page.keyboard.press('Enter');
    await poll(() => picks(page)).toHaveLength(2);
    // typing on shows later results, and still only the two scans were picked
    await page.keyboard.type('ceti');
    await poll(() => rows(page).allInnerTexts()).toEqual([expect.stringContaining('Cetirizine 10mg tablet')]);
    expect(await picks(page)).toEqual([
      { id: 'ctz', source: 'scan' },
      { id: 'ctz', source: 'scan' },
    ]);
    await page.keyboard.press('Control+a');
    await page.keyboard.type('4006381333931', { delay: 4 });
    await page.keyboard.press('Enter');
    await poll(() =>
      page.getByText('No product has the barcode 04006381333931. Search by name, or add the product.').count(),
    ).toBe(1);
    await shot(page, 'product-search-unknown-barcode');
    expect(await picks(page)).toHaveLength(2);
  });
});
