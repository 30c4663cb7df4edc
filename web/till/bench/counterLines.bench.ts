// @vitest-environment node
// The built counter page in Chromium: a product line added (picked from the
// search, or a scanner's burst of a barcode) until the line is on screen,
// against a plain React list that appends a row in the same browser.
// Paired rounds; the summary lines give the median ratio and its spread.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { bundleForBrowser } from '../test/browser/bundle';
import { cashier, counterSeed, searchField } from '../test/counterSeed';
import { pagesForSuite, type OpenPage } from '../test/pages/harness';
import { pack, priceListProduct, stockBatch } from '../test/priceLists';
import { pairedRounds, summaryLine, type PairSummary } from './pairs';

const ROUNDS = 15;
const PRODUCTS = 100;
const name = (i: number) => `Stock item ${String(i).padStart(3, '0')}`;
const gtin = (i: number) => String(6_100_000_000_000 + i);
const PRICES = {
  asOf: '2026-12-16T08:00:00.000Z',
  products: Array.from({ length: PRODUCTS }, (_, n) =>
    priceListProduct(`item-${n + 1}`, {
      genericName: name(n + 1),
      packs: [pack(`item-${n + 1}-box`, gtin(n + 1), 10, 'Box', 1_200 + n)],
      stock: [stockBatch(`item-${n + 1}-b`, 500, '2029-01-31')],
    }),
  ),
};

const pages = pagesForSuite();
let counter: OpenPage;
let plain: OpenPage;
const results: [string, PairSummary][] = [];

// Armed before the first key: the time from that key to the count'th row being
// laid out in the document.
async function arm(page: Page, rows: string, count: number): Promise<void> {
  await page.evaluate(
    ({ rows, count }) => {
      const w = window as unknown as { qlnTimed: Promise<number> };
      w.qlnTimed = new Promise<number>((resolve) => {
        let start = 0;
        const onKey = () => {
          start = performance.now();
          window.removeEventListener('keydown', onKey, true);
        };
        window.addEventListener('keydown', onKey, true);
        const seen = new MutationObserver(() => {
          const found = document.querySelectorAll(rows);
          if (start === 0 || found.length < count) return;
          found[found.length - 1].getBoundingClientRect();
          const end = performance.now();
          seen.disconnect();
          resolve(end - start);
        });
        seen.observe(document.body, { childList: true, subtree: true, characterData: true });
      });
    },
    { rows, count },
  );
}
const timed = (page: Page) => page.evaluate(() => (window as unknown as { qlnTimed: Promise<number> }).qlnTimed);

async function scan(page: Page, code: string) {
  await page.keyboard.type(code);
  await page.keyboard.press('Enter');
}

const counterRows = 'tr[data-line]';
const lineCount = () => counter.page.locator(counterRows).count();

async function counterReady(lines: number) {
  const field = searchField(counter.page);
  await counter.page.waitForFunction(({ rows, lines }) => document.querySelectorAll(rows).length === lines, {
    rows: counterRows,
    lines,
  });
  await field.focus();
  await counter.page.waitForFunction(() => {
    const el = document.activeElement as HTMLInputElement | null;
    return el?.getAttribute('role') === 'combobox' && el.value === '';
  });
}

async function removeLine(n: number, lines: number) {
  await counter.page.evaluate((text) => {
    const row = [...document.querySelectorAll('tr[data-line]')].find((r) => r.textContent?.includes(text));
    (row?.querySelector('button[aria-label^="Remove"]') as HTMLButtonElement | null)?.click();
  }, name(n));
  await counterReady(lines);
}

/** Fills the cart to `lines` lines by scanning products 1…lines. */
async function fillCounter(lines: number) {
  for (let i = (await lineCount()) + 1; i <= lines; i++) {
    await scan(counter.page, gtin(i));
    await counterReady(i);
  }
}

async function plainReady(rows: number) {
  await plain.page.evaluate(
    (n) => (window as unknown as { qlnPlainList: { reset(n: number): void } }).qlnPlainList.reset(n),
    rows,
  );
  await plain.page.getByLabel('Plain field').fill('');
  await plain.page.getByLabel('Plain field').focus();
}

function counterCase(nth: number, how: 'search' | 'scan') {
  return async () => {
    await counterReady(nth - 1);
    if (how === 'search') {
      await searchField(counter.page).fill(name(nth));
      await counter.page
        .getByRole('listbox', { name: 'Products' })
        .getByRole('option')
        .first()
        .filter({ hasText: name(nth) })
        .waitFor();
    }
    await arm(counter.page, counterRows, nth);
    if (how === 'search') await counter.page.keyboard.press('Enter');
    else await scan(counter.page, gtin(nth));
    const ms = await timed(counter.page);
    await removeLine(nth, nth - 1);
    return ms;
  };
}

function plainCase(nth: number, how: 'search' | 'scan') {
  return async () => {
    await plainReady(nth - 1);
    if (how === 'search') await plain.page.getByLabel('Plain field').fill(name(nth));
    await arm(plain.page, 'li[data-row]', nth);
    if (how === 'search') await plain.page.keyboard.press('Enter');
    else await scan(plain.page, gtin(nth));
    return timed(plain.page);
  };
}

beforeAll(async () => {
  const seed = counterSeed({ session: cashier() });
  seed.store!.cache!['prices:b-ikeja'] = PRICES;
  counter = await pages.open('/pos', { offline: true, ...seed });
  await counterReady(0);
  await fillCounter(49);
  plain = await pages.open('/__blank', { desktop: false });
  const { script } = await bundleForBrowser(`${__dirname}/../test/browser/plainListEntry.tsx`);
  // through the devtools channel: the pages' policy admits no inline script
  await plain.page.evaluate(script);
  await plain.page.waitForFunction(() => 'qlnPlainList' in window);
}, 600_000);

afterAll(() => {
  for (const [what, summary] of results) console.log(summaryLine(what, summary));
});

const cases: [string, number, 'search' | 'scan'][] = [
  ['the 50th line, picked from the search with Enter', 50, 'search'],
  ['the 50th line, a scanner burst of its barcode', 50, 'scan'],
  ['the 100th line, a scanner burst of its barcode', 100, 'scan'],
];

describe('counter: a line added → on screen, against a plain React list', () => {
  for (const [what, nth, how] of cases) {
    bench(
      what,
      async () => {
        if (nth === 100) await fillCounter(99);
        results.push([what, await pairedRounds(ROUNDS, plainCase(nth, how), counterCase(nth, how))]);
      },
      { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
    );
  }
});
