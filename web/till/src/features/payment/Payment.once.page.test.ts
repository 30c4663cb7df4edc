// @vitest-environment node
// A payment is recorded once, whatever the network and the cashier do: the
// built "/pos/pay" page against a stand-in API that records sales by their
// idempotency key and answers badly on purpose.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { TILL_STATE } from '../../../test/counterSeed';
import type { Call, ShellSeed } from '../../../test/fakeShell';
import { pagesForSuite, shot, type OpenPage } from '../../../test/pages/harness';
import { standInApiForSuite, standInSales, type Reply } from '../../../test/standInApi';
import type { QueuedSale } from '../../lib/offline/queueRecords';

const pages = pagesForSuite();
const api = standInApiForSuite();

const example = JSON.parse(
  readFileSync(resolve(__dirname, '../../../../../tests/fixtures/till/worked-example.json'), 'utf8'),
) as { localStorage: Record<string, string>; store: ShellSeed };
const CART_KEY = 'qln.cart.br-vi';
const session = (JSON.parse(example.localStorage['qln-session']) as { session: unknown }).session;
const store: ShellSeed = { ...example.store, cache: { ...example.store.cache, 'till-state': TILL_STATE } };
const UUID4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const NOT_CONFIRMED =
  'Not confirmed: the server didn’t answer in time. Try Again asks about this same sale, so it is never recorded twice.';
const MAY_BE_RECORDED = 'The sale may be recorded. Check before taking the money again.';

/** The pay page online, the server's picks one batch per line; `fault` spoils the n-th sale request. */
async function openOnline(fault?: (n: number) => Reply | undefined, clock = false) {
  api.on('GET', '/session', { json: session });
  api.on('GET', '/tills/current/shift', { json: TILL_STATE });
  api.on('POST', '/sales/pick', ({ body }) => ({
    json: {
      lines: (body as { lines: { packId: string; qty: number }[] }).lines.map((l) => ({
        packId: l.packId,
        productId: l.packId.split('-')[0],
        unitPriceKobo: null,
        picks: [
          {
            batchId: `${l.packId}-b1`,
            batchNumber: 'B1',
            expiresOn: '2030-01-31',
            locationId: 'shelf',
            locationName: 'Shelf A',
            qty: l.qty,
          },
        ],
      })),
    },
  }));
  const recorded = standInSales(api, fault);
  const till = await pages.open(clock ? '/__blank' : '/pos/pay?method=cash', {
    localStorage: example.localStorage,
    store,
    api,
  });
  if (clock) {
    await till.page.clock.install();
    await till.goto('/pos/pay?method=cash');
  }
  return { till, ...recorded };
}

const salePosts = () => api.seen.filter((s) => s.method === 'POST' && s.path === '/sales');
const keysSent = () => salePosts().map((s) => s.headers['idempotency-key']);
const queued = (till: OpenPage) => till.shell.entries('queue').map(([, v]) => v as QueuedSale);
const storedCart = (till: OpenPage) => till.page.evaluate((key) => localStorage.getItem(key), CART_KEY);
const drawerOpens = (till: OpenPage) => till.shell.commands().filter((c) => c === 'open_cash_drawer').length;
const backToSale = (till: OpenPage) => till.page.getByRole('button', { name: 'Back to Sale' });

describe('one attempt per payment', { timeout: 120_000 }, () => {
  it.each<[string, (n: number) => Reply | undefined]>([
    ['its body cut', (n) => (n === 1 ? { cutAfter: 14 } : undefined)],
    ['nothing after its headers', (n) => (n === 1 ? { cutAfter: 0 } : undefined)],
  ])(
    'a 201 with %s is never queued: the page asks again with the same key and shows the one sale',
    async (_name, fault) => {
      const { till, sales } = await openOnline(fault);
      await till.page.getByRole('button', { name: 'Exact' }).click();
      await till.page.waitForURL(/\/pos\/sales\/VI-000001$/);
      expect(sales).toHaveLength(1);
      const keys = keysSent();
      expect(keys).toHaveLength(2);
      expect(keys[0]).toMatch(UUID4);
      expect(keys[1]).toBe(keys[0]);
      expect(queued(till)).toEqual([]);
      expect(await storedCart(till)).toBeNull();
      expect(drawerOpens(till)).toBe(1);
      expect(till.errors).toEqual([]);
    },
  );

  it('says plainly when it still cannot tell, queues nothing, and a reload never brings the paid cart back', async () => {
    const { till, sales } = await openOnline(() => ({ cutAfter: 14 }));
    const { page } = till;
    await page.getByRole('button', { name: 'Exact' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toContain(MAY_BE_RECORDED);
    expect(await page.getByRole('button', { name: 'Try Again' }).isEnabled()).toBe(true);
    await shot(page, 'payment-may-be-recorded');
    expect(sales).toHaveLength(1);
    expect(queued(till)).toEqual([]);
    expect(drawerOpens(till)).toBe(0);
    expect(new Set(keysSent()).size).toBe(1);

    await till.setOnline(false);
    await till.goto('/pos');
    await page.getByRole('combobox').first().waitFor();
    expect(await storedCart(till)).toBeNull();
    expect(await page.getByText('Vitamin C').count()).toBe(0);
    expect(sales).toHaveLength(1);
  });

  it('a take that hangs ends as not confirmed, the cart kept; Try Again sends the same key and records once', async () => {
    const { till, sales } = await openOnline((n) => (n === 1 ? { hang: true } : undefined), true);
    const { page } = till;
    await page.getByRole('button', { name: 'Exact' }).click();
    await expect.poll(() => salePosts().length, { timeout: 60_000 }).toBe(1);
    expect(await backToSale(till).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Taking payment…' }).isDisabled()).toBe(true);
    await shot(page, 'payment-in-flight');
    await page.clock.runFor(30_000);
    await expect.poll(() => page.getByRole('alert').textContent()).toContain(NOT_CONFIRMED);
    await shot(page, 'payment-not-confirmed');
    expect(await backToSale(till).isEnabled()).toBe(true);
    expect(JSON.parse((await storedCart(till)) ?? '{}').attemptId).toBe(keysSent()[0]);
    expect(queued(till)).toEqual([]);
    expect(drawerOpens(till)).toBe(0);

    await page.getByRole('button', { name: 'Try Again' }).click();
    await page.waitForURL(/\/pos\/sales\/VI-000001$/);
    expect(sales).toHaveLength(1);
    expect(keysSent()).toEqual([keysSent()[0], keysSent()[0]]);
    expect(await storedCart(till)).toBeNull();
    expect(drawerOpens(till)).toBe(1);
  });

  it('an answer that never came falls back to the queue under the same attempt, which the sync answers as a duplicate', async () => {
    const { till, sales } = await openOnline((n) => (n === 1 ? { drop: true } : undefined));
    await till.page.getByRole('button', { name: 'Exact' }).click();
    await till.page.waitForURL(/\/pos\/offline-receipt\?n=VI-T2-0001$/);
    const [sale] = queued(till);
    expect(sale.clientOpId).toBe(keysSent()[0]);
    expect(sales).toHaveLength(1);

    const answer = await fetch(`${api.origin}/sync`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ ops: [{ clientOpId: sale.clientOpId, payload: sale.sale }] }),
    });
    expect(((await answer.json()) as { results: unknown[] }).results).toEqual([
      { clientOpId: sale.clientOpId, status: 'duplicate', original: 'applied', receiptNumber: 'VI-000001' },
    ]);
    expect(sales).toHaveLength(1);
  });
});

describe('a sale whose payment is unsettled does not change', { timeout: 120_000 }, () => {
  const UNSETTLED = 'This sale can’t change now';
  const moreOf = (till: OpenPage) => till.page.getByRole('button', { name: /^One more Vitamin C/ }).first();
  const cartNow = async (till: OpenPage) => JSON.parse((await storedCart(till)) ?? '{}') as { attemptId?: string };

  async function backAfterHang() {
    const opened = await openOnline((n) => (n === 1 ? { hang: true } : undefined), true);
    const { page } = opened.till;
    await page.getByRole('button', { name: 'Exact' }).click();
    await expect.poll(() => salePosts().length, { timeout: 60_000 }).toBe(1);
    await page.clock.runFor(30_000);
    await expect.poll(() => page.getByRole('alert').textContent()).toContain(NOT_CONFIRMED);
    await backToSale(opened.till).click();
    await page.waitForURL(/\/pos$/);
    return opened;
  }

  it('after a take not confirmed the counter refuses every change and says why; F8 asks again with the same key', async () => {
    const { till, sales } = await backAfterHang();
    const { page } = till;
    await page.getByRole('status').filter({ hasText: UNSETTLED }).waitFor();
    const before = await storedCart(till);
    await moreOf(till).click();
    await page.locator('.toast').filter({ hasText: UNSETTLED }).waitFor();
    expect(await storedCart(till)).toBe(before);
    expect((await cartNow(till)).attemptId).toBe(keysSent()[0]);
    await shot(page, 'counter-payment-unsettled');

    await page.keyboard.press('F8');
    await page.waitForURL(/\/pos\/pay/);
    const again = page.getByRole('button', { name: 'Try Again' });
    await again.waitFor();
    await page.getByText(/Try Again asks about this same sale/).waitFor();
    await shot(page, 'payment-unsettled-again');
    await again.click();
    await page.waitForURL(/\/pos\/sales\/VI-000001$/);
    expect(sales).toHaveLength(1);
    expect(new Set(keysSent()).size).toBe(1);
    expect(await storedCart(till)).toBeNull();
    expect(till.errors).toEqual([]);
  });

  it.each<[string, Reply, boolean]>([
    [
      'a refusal of the server’s own',
      { status: 422, json: { code: 'stock_short', message: 'Not enough stock.' } },
      true,
    ],
    [
      'a gateway’s 503, which may not be the server’s word: the change is refused',
      { status: 503, text: 'Service Unavailable' },
      false,
    ],
  ])('a new take met with %s', async (_name, reply, free) => {
    const { till, sales } = await openOnline((n) => (n === 1 ? reply : undefined));
    const { page } = till;
    await page.getByRole('button', { name: 'Exact' }).click();
    await page.locator('.pay-main [role="alert"]').waitFor();
    expect((await cartNow(till)).attemptId === undefined).toBe(free);
    await backToSale(till).click();
    await page.waitForURL(/\/pos$/);
    await moreOf(till).click();
    const vitaminC = async () =>
      (await cartNow(till).then((c) => (c as { lines: { name: string; qty: number }[] }).lines)).find(
        (l) => l.name === 'Vitamin C',
      )?.qty;
    await expect.poll(vitaminC).toBe(free ? 3 : 2);
    expect(sales).toHaveLength(0);
  });
});

describe('nothing leaves the pay page while a take is in flight', { timeout: 120_000 }, () => {
  it('Back to Sale is disabled while the offline queue write is on its way', async () => {
    const till = await pages.open('/pos/pay', { offline: true, localStorage: example.localStorage, store });
    const queueWrite = (call: Call) => call.command.startsWith('store_set') && call.args.part === 'queue';
    const release = till.shell.hold(queueWrite);
    await till.page.getByRole('button', { name: 'Exact' }).click();
    await expect.poll(() => till.shell.calls.some(queueWrite)).toBe(true);
    expect(await backToSale(till).isDisabled()).toBe(true);
    release();
    await till.page.getByRole('heading', { name: 'Payment Received' }).waitFor();
    expect(queued(till)).toHaveLength(1);
  });
});

describe('a paid cart never comes back', { timeout: 120_000 }, () => {
  it('a reload after “Payment Received” does not bring the cart back', async () => {
    const till = await pages.open('/pos/pay', { offline: true, localStorage: example.localStorage, store });
    await till.page.getByRole('button', { name: 'Exact' }).click();
    await till.page.getByRole('heading', { name: 'Payment Received' }).waitFor();
    await till.page.reload();
    await till.page.getByRole('heading', { name: 'Payment Received' }).waitFor();
    await till.goto('/pos');
    await till.page.getByRole('combobox').first().waitFor();
    expect(await storedCart(till)).toBeNull();
    expect(await till.page.getByText('Vitamin C').count()).toBe(0);
    expect(queued(till)).toHaveLength(1);
  });

  // A stop between the record and the cart's clearing leaves both behind.
  const attemptId = '5b0c4c9e-3f61-4d7a-9a43-0e4b6f1d2a77';
  it.each<[string, ShellSeed, boolean]>([
    ['queued here', { queue: { [attemptId]: { clientOpId: attemptId, sale: { lines: [], payments: [] } } } }, false],
    ['recorded by the server', { cache: { [`sale-attempt:${attemptId}`]: { at: '2026-12-17T10:00:00.000Z' } } }, false],
    ['not recorded', {}, true],
  ])('on load the counter keeps a cart only while its attempt is not recorded: %s', async (_name, seed, kept) => {
    const cart = { ...JSON.parse(example.localStorage[CART_KEY]), attemptId };
    const till = await pages.open('/pos', {
      offline: true,
      localStorage: { ...example.localStorage, [CART_KEY]: JSON.stringify(cart) },
      store: { ...store, queue: seed.queue, cache: { ...store.cache, ...seed.cache } },
    });
    await till.page.getByRole('combobox').first().waitFor();
    await expect.poll(async () => (await storedCart(till)) !== null).toBe(kept);
    expect(await till.page.getByText('Vitamin C').count()).toBe(kept ? 1 : 0);
  });
});
