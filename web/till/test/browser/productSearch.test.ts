// @vitest-environment node
// The counter's search box in Chromium with no connection: the cached price
// list answers, the keyboard chooses, a scanner's burst adds one product.
import { build } from 'esbuild';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SHOTS_DIR } from '../pages/harness';
import { launchChromium, type Chromium } from './chromium';
import { mkdir } from 'node:fs/promises';

const pack = (id: string, gtin: string | null, units: number, name: string, priceKobo: number) => ({
  id,
  gtin,
  units,
  name,
  canSell: true,
  price: { priceKobo },
});
const stock = (batchId: string, units: number) => ({
  batchId,
  batchNumber: `L-${batchId}`,
  expiresOn: '2028-03-31',
  locationId: 'shelf',
  locationName: 'Shelf A',
  units,
});
const product = (id: string, genericName: string, fields: Record<string, unknown>) => ({
  id,
  genericName,
  strength: '500mg',
  brand: null,
  status: 'active',
  schedule: 'otc',
  form: 'Tablet',
  department: 'medicines',
  packs: [pack(`${id}-card`, null, 12, 'Card of 12', 45_000)],
  stock: [stock(`${id}-1`, 240)],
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
const TILL_STATE = {
  till: { name: 'Till 2' },
  shift: {
    openedBy: { id: 'u1', name: 'Ada Obi' },
    openedAt: '2026-12-16T07:30:00.000Z',
    floatCountedKobo: 2_000_000,
    leftOpen: false,
  },
  floatKobo: 2_000_000,
  sharedTills: true,
};

let script = '';
let style = '';
let chromium: Chromium;
beforeAll(async () => {
  const out = await build({
    entryPoints: [join(__dirname, 'counterPiecesEntry.tsx')],
    bundle: true,
    write: false,
    outdir: 'out',
    format: 'iife',
    target: 'es2022',
    jsx: 'automatic',
    loader: { '.woff2': 'dataurl', '.woff': 'dataurl' },
    define: { 'process.env.NODE_ENV': '"production"', 'import.meta.env': '{}' },
    logLevel: 'silent',
  });
  script = out.outputFiles.find((f) => f.path.endsWith('.js'))!.text;
  style = out.outputFiles.find((f) => f.path.endsWith('.css'))!.text;
  chromium = await launchChromium('Africa/Lagos');
  // No connection: every request off the page fails, so the API client reports "offline".
  await chromium.context.route(/^https?:/, (route) => route.abort('internetdisconnected'));
}, 120_000);
afterAll(() => chromium?.close());

async function openCounter(): Promise<Page> {
  const page = await chromium.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.setContent('<!doctype html><html lang="en"><body><div id="root"></div></body></html>');
  await page.evaluate((seed) => (window.qlnSeed = seed), { 'prices:b1': PRICES, 'till-state': TILL_STATE });
  await page.addStyleTag({ content: style });
  await page.addScriptTag({ content: script });
  return page;
}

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
    await expect.poll(() => page.getByText('Till 2 · shift opened 08:30 by Ada Obi · float ₦20,000').count()).toBe(1);
    await field(page).click();
    await page.keyboard.type('para');
    await expect.poll(() => rows(page).allInnerTexts()).toHaveLength(2);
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
    await expect.poll(() => picks(page)).toEqual([{ id: 'pcm-syr', source: 'search' }]);
    expect(await field(page).inputValue()).toBe('');
    expect(await page.getByRole('listbox', { name: 'Products' }).isHidden()).toBe(true);

    await page.keyboard.type('xyzzy');
    await expect
      .poll(() => page.getByText('No product matches “xyzzy”. Check the spelling, or scan the barcode.').count())
      .toBe(1);
  });

  it('marks prescription-only products locked and controlled drugs as dispensed from the queue', async () => {
    const page = await openCounter();
    await field(page).click();
    await page.keyboard.type('amox');
    await expect.poll(() => rows(page).allInnerTexts()).toHaveLength(1);
    expect(await rows(page).first().innerText()).toContain('No pharmacist on duty');
    expect(await rows(page).first().getAttribute('class')).toContain('product-row-locked');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('tram');
    await expect.poll(() => rows(page).allInnerTexts()).toHaveLength(1);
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
    await expect.poll(() => picks(page)).toEqual([{ id: 'ctz', source: 'scan' }]);
    await page.keyboard.type(']C10105012345678900^10ABC', { delay: 4 });
    await page.keyboard.press('Enter');
    await expect.poll(() => picks(page)).toHaveLength(2);
    // typing on shows later results, and still only the two scans were picked
    await page.keyboard.type('ceti');
    await expect.poll(() => rows(page).allInnerTexts()).toHaveLength(1);
    expect(await picks(page)).toEqual([
      { id: 'ctz', source: 'scan' },
      { id: 'ctz', source: 'scan' },
    ]);
    await page.keyboard.press('Control+a');
    await page.keyboard.type('4006381333931', { delay: 4 });
    await page.keyboard.press('Enter');
    await expect
      .poll(() =>
        page.getByText('No product has the barcode 04006381333931. Search by name, or add the product.').count(),
      )
      .toBe(1);
    await shot(page, 'product-search-unknown-barcode');
    expect(await picks(page)).toHaveLength(2);
  });
});
