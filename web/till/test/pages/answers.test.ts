// @vitest-environment node
// Whatever the hosted API answers, the counter, its search, the pay page and
// the receipt page never end in a page error: each answer is a sound one, one
// spoilt in a single place (a member dropped, of the wrong type, null, or one
// more), or any JSON at all, served by the stand-in API.
import fc from 'fast-check';
import type { Page } from 'playwright-core';
import * as v from 'valibot';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as answers from '../../src/lib/records/answers';
import { cashier, counterSeed, EVA_WATER, PCM_CARD_LINE, PRICES, searchField } from '../counterSeed';
import { heldSale, prescription } from '../customerRecords';
import { installSaleBook } from '../saleBook';
import { startStandInApi, type StandInApi } from '../standInApi';
import { pagesForSuite, shot, type OpenPage } from './harness';

const pages = pagesForSuite();
let api: StandInApi;
beforeAll(async () => {
  api = await startStandInApi();
});
afterAll(() => api.close());

const session = cashier();
const line = PCM_CARD_LINE;
const SALE = 'r-1';
const SALE_ID = 's-1';

type Json = unknown;
interface Answer {
  method: string;
  path: string;
  schema: v.GenericSchema;
  sound: Json;
}

// The answers each page reads, with a sound value of each.
const COUNTER: Answer[] = [
  {
    method: 'GET',
    path: '/products',
    schema: answers.searchAnswer,
    sound: PRICES.products.slice(0, 2).map((p) => ({ ...p, availableUnits: 240 })),
  },
  {
    method: 'POST',
    path: '/sales/pick',
    schema: answers.pickAnswer,
    sound: {
      lines: [
        {
          packId: 'pcm-card',
          productId: 'pcm',
          unitPriceKobo: 45_000,
          picks: [
            {
              batchId: 'pcm-1',
              batchNumber: 'L-pcm-1',
              expiresOn: '2028-03-31',
              locationId: 'shelf',
              locationName: 'Shelf A',
              qty: 1,
            },
          ],
        },
      ],
    },
  },
  { method: 'GET', path: '/quick-add', schema: answers.quickPicksAnswer, sound: [EVA_WATER] },
  { method: 'GET', path: '/held-sales', schema: answers.heldSalesAnswer, sound: [heldSale] },
  {
    method: 'GET',
    path: '/counter-sales/prescriptions',
    schema: answers.awaitingPrescriptionsAnswer,
    sound: [prescription('1', 'Ada Obi', true)],
  },
  { method: 'GET', path: '/customer-holds/sent', schema: answers.holdsSent, sound: { sentToday: 2, stillHeld: 1 } },
  {
    method: 'GET',
    path: '/organisation/sales-settings',
    schema: answers.salesSettings,
    sound: { departments: [{ key: 'groceries', enabled: true, taxCode: 'vat_7_5', colour: 'teal', label: 'Shop' }] },
  },
];
const PAY: Answer[] = [
  COUNTER[1],
  { method: 'POST', path: '/sales', schema: answers.recordedSale, sound: { id: SALE, receiptNumber: SALE } },
];
const RECEIPT: Answer[] = [
  {
    method: 'GET',
    path: `/sales/${SALE}`,
    schema: answers.serverSale,
    sound: {
      id: SALE_ID,
      receiptNumber: SALE,
      soldAt: '2026-12-16T13:05:00.000Z',
      branchName: 'Ikeja Branch',
      branchAddress: '12 Allen Avenue',
      vatTin: null,
      patient: null,
      lines: [{ name: 'Paracetamol 500mg tablet', qty: 1, taxRateBp: 750, lineTotalKobo: 45_000 }],
      discount: { kobo: 5_000, approvedBy: { name: 'Bayo Ade' } },
      totalKobo: 40_000,
      taxLines: [{ label: 'VAT 7.5%', kobo: 2_790 }],
      vatExemptKobo: 0,
      payments: [{ method: 'cash', amountKobo: 40_000, tenderedKobo: 50_000 }],
      changeKobo: 10_000,
      soldBy: { name: 'Ada Obi' },
      till: { name: 'Till 2' },
    },
  },
  { method: 'POST', path: `/sales/${SALE_ID}/receipt`, schema: answers.receiptSent, sound: { to: '0803 123 4567' } },
];

/** Every place in a JSON value, as the keys that lead to it. */
function places(value: Json, at: (string | number)[] = []): (string | number)[][] {
  const inner =
    Array.isArray(value) || (typeof value === 'object' && value !== null)
      ? Object.entries(value).flatMap(([k, child]) => places(child, [...at, Array.isArray(value) ? Number(k) : k]))
      : [];
  return [at, ...inner];
}

type Spoil = 'drop' | 'wrong type' | 'null' | 'extra';
const wrongOf = (value: Json): Json =>
  typeof value === 'string' ? 7 : typeof value === 'number' ? '7' : Array.isArray(value) ? {} : 'text';

function spoilt(sound: Json, at: (string | number)[], spoil: Spoil, extra: Json): Json {
  const copy = structuredClone(sound);
  if (at.length === 0) return spoil === 'drop' ? undefined : spoil === 'null' ? null : wrongOf(copy);
  let parent = copy as Record<string | number, Json>;
  for (const key of at.slice(0, -1)) parent = parent[key] as Record<string | number, Json>;
  const last = at[at.length - 1];
  if (spoil === 'drop') {
    if (Array.isArray(parent)) parent.splice(Number(last), 1);
    else delete parent[last];
  } else if (spoil === 'null') parent[last] = null;
  else if (spoil === 'wrong type') parent[last] = wrongOf(parent[last]);
  else if (typeof parent[last] === 'object' && parent[last] !== null && !Array.isArray(parent[last]))
    (parent[last] as Record<string, Json>).unexpected = extra;
  else parent[last] = extra;
  return copy;
}

/** A sound answer, one spoilt in one place, or any JSON. */
const answerOf = (sound: Json): fc.Arbitrary<Json> =>
  fc.oneof(
    fc.constant(sound),
    fc
      .record({
        at: fc.constantFrom(...places(sound)),
        spoil: fc.constantFrom<Spoil>('drop', 'wrong type', 'null', 'extra'),
        extra: fc.jsonValue({ maxDepth: 2 }),
      })
      .map(({ at, spoil, extra }) => spoilt(sound, at, spoil, extra)),
    fc.jsonValue({ maxDepth: 3 }),
  );
const servedOf = (list: Answer[]) => fc.tuple(...list.map((a) => answerOf(a.sound)));

/** Holds the answers back until `release`, so the page's handling of each can be waited for. */
function serve(list: Answer[], served: Json[]) {
  let release = () => {};
  const gate = new Promise<void>((resolve) => (release = resolve));
  list.forEach((answer, i) =>
    api.on(answer.method, answer.path, async () => {
      await gate;
      return served[i] === undefined ? { status: 200 } : { json: served[i] };
    }),
  );
  return release;
}

/** Resolves when the page has had an answer for each path (or lost the request). */
function answered(page: Page, paths: string[]): Promise<void> {
  const left = new Set(paths);
  return new Promise((resolve) => {
    const done = (request: { url(): string }) => {
      for (const path of left) if (new URL(request.url()).pathname.endsWith(path)) left.delete(path);
      if (left.size === 0) {
        page.off('requestfinished', done);
        page.off('requestfailed', done);
        resolve();
      }
    };
    page.on('requestfinished', done);
    page.on('requestfailed', done);
  });
}
// Two frames: the answer's query has settled and the page has drawn it.
const drawn = (page: Page) =>
  page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));

async function noPageError(till: OpenPage) {
  await drawn(till.page);
  await drawn(till.page);
  expect(till.errors).toEqual([]);
  expect(await till.page.getByRole('heading', { name: 'Page error' }).count()).toBe(0);
}

const open = (path: string) => pages.open(path, { api, ...counterSeed({ session, cart: { lines: [line] } }) });
// Each run drives Chromium; a failure is reported as found, not shrunk past the time-out.
const RUNS = { numRuns: 3, endOnFailure: true };

describe('answers that do not fit', () => {
  it.each([...COUNTER, ...PAY, ...RECEIPT])('the sound $method $path fits its schema', ({ schema, sound }) => {
    expect(v.safeParse(schema, sound).issues).toBeUndefined();
  });

  it('never give the counter or its search a page error', async () => {
    await fc.assert(
      fc.asyncProperty(servedOf(COUNTER), async (served) => {
        installSaleBook(api, session);
        const release = serve(COUNTER, served);
        const till = await open('/pos');
        try {
          await searchField(till.page).waitFor();
          const loaded = answered(till.page, ['/sales/pick', '/quick-add', '/held-sales', '/customer-holds/sent']);
          release();
          await loaded;
          const searched = answered(till.page, ['/products']);
          await searchField(till.page).fill('pa');
          await searched;
          await noPageError(till);
        } finally {
          await till.close();
        }
      }),
      RUNS,
    );
  });

  it('never give the pay page a page error', async () => {
    await fc.assert(
      fc.asyncProperty(servedOf(PAY), async (served) => {
        installSaleBook(api, session);
        const release = serve(PAY, served);
        const till = await open('/pos/pay?method=cash');
        try {
          release();
          const picked = answered(till.page, ['/sales/pick']);
          await till.page.getByRole('button', { name: /^Take ₦/ }).click();
          await picked;
          await drawn(till.page);
          if (api.seen.some((s) => s.method === 'POST' && s.path === '/sales'))
            await till.page.waitForFunction(() => !document.body.innerText.includes('Taking payment…'));
          await noPageError(till);
        } finally {
          await till.close();
        }
      }),
      RUNS,
    );
  });

  it('never give the receipt page a page error', async () => {
    await fc.assert(
      fc.asyncProperty(servedOf(RECEIPT), async (served) => {
        installSaleBook(api, session);
        const release = serve(RECEIPT, served);
        const till = await open(`/pos/offline-receipt?n=${SALE}`);
        try {
          const loaded = answered(till.page, [`/sales/${SALE}`]);
          release();
          await loaded;
          await drawn(till.page);
          const send = till.page.getByRole('button', { name: 'Send by SMS' });
          if ((await send.count()) > 0) {
            await till.page.getByLabel('Send by SMS').fill('08031234567');
            const sent = answered(till.page, [`/sales/${SALE_ID}/receipt`]);
            await send.click();
            await sent;
          }
          await noPageError(till);
        } finally {
          await till.close();
        }
      }),
      RUNS,
    );
  });

  it('shows an answer that does not fit as the server’s fault', async () => {
    installSaleBook(api, session);
    api.on('GET', `/sales/${SALE}`, { json: { id: 's-1', receiptNumber: SALE } });
    const till = await open(`/pos/offline-receipt?n=${SALE}`);
    await till.page.getByText('The server’s answer couldn’t be read.', { exact: false }).waitFor();
    await shot(till.page, 'receipt-answer-unreadable');
    await noPageError(till);
    await till.close();
  });
});
