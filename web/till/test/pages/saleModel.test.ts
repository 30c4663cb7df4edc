// @vitest-environment node
// A sale is recorded once, whatever the network and the cashier do: fast-check
// drives the built counter and payment pages through a cashier's actions while
// the shop's network breaks the sale's requests, then syncs and compares what
// the server recorded with what the cashier saw paid.
import fc from 'fast-check';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { QueuedSale } from '../../src/lib/offline/queueRecords';
import { cashier, counterSeed, readCart, searchField } from '../counterSeed';
import { startFaultProxy, type Fault, type FaultProxy } from '../faultProxy';
import { batchesOf, installSaleBook, type SaleBook } from '../saleBook';
import { startStandInApi, type StandInApi } from '../standInApi';
import { OFFLINE_NAME, pagesForSuite, type OpenPage } from './harness';

const pages = pagesForSuite();
const session = cashier();
// The guard on each wait for what the cashier expects to see next, long
// enough for a loaded two-core machine; a page that never shows it fails.
const WAIT = { timeout: 30_000 };

const ITEMS = {
  ctz: { packId: 'ctz-box', name: 'Cetirizine', gtin: '05012345678900' },
  vtc: { packId: 'vtc-tube', name: 'Vitamin C', gtin: '06001234567892' },
  pcm: { packId: 'pcm-card', name: 'Paracetamol', gtin: null },
} as const;
type Item = keyof typeof ITEMS;
type Scannable = 'ctz' | 'vtc';

/** Packs by pack id. */
type Basket = Record<string, number>;

interface Model {
  /** The cart the cashier believes in. */
  cart: Basket;
  /** Held on the server, oldest first. */
  held: Basket[];
  /** Every basket the cashier saw "Payment Received" (or the server's receipt) for. */
  paid: Basket[];
  page: 'counter' | 'pay' | 'receipt';
  online: boolean;
  /** A take with no answer yet: the cashier waits on the pay page, or went back from it. */
  waiting: { basket: Basket; left: boolean } | null;
  /**
   * The cart of a take whose outcome nobody heard (its page went with a reload
   * or a restart, or a gateway failed it): the server may have it, so the cart
   * does not change until it is taken again.
   */
  limbo: Basket | null;
}

interface Real {
  till: OpenPage;
  page: Page;
  proxy: FaultProxy;
  book: SaleBook;
}

const itemsIn = (b: Basket) => Object.values(b).some((n) => n > 0);
const basketText = (b: Basket) =>
  JSON.stringify(
    Object.entries(b)
      .filter(([, n]) => n > 0)
      .sort(),
  );
function plus(b: Basket, packId: string, n: number): Basket {
  const out = { ...b, [packId]: (b[packId] ?? 0) + n };
  if (out[packId] <= 0) delete out[packId];
  return out;
}

async function cartOnPage(page: Page): Promise<string> {
  const cart = await readCart(page);
  let b: Basket = {};
  for (const l of cart.lines) if (!l.unavailable) b = plus(b, l.packId, l.qty);
  return basketText(b);
}

/** Two frames: whatever the last event started has been drawn. */
async function drawn(page: Page): Promise<void> {
  await page
    .evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))))
    .catch(() => page.waitForLoadState());
}

/** Until the page stops moving: the same address and no new call to the program across two drawings. */
async function quiet(r: Real): Promise<void> {
  const state = () => `${r.page.url()} ${r.till.shell.calls.length}`;
  for (let was = ''; was !== state();) {
    was = state();
    await drawn(r.page);
    await drawn(r.page);
  }
}

async function untilCart(r: Real, cart: Basket, what: string): Promise<void> {
  await expect.poll(() => cartOnPage(r.page).catch(() => null), { ...WAIT, message: what }).toBe(basketText(cart));
}

async function setOnline(page: Page, online: boolean): Promise<void> {
  await page.evaluate(
    ({ on, name }) => {
      window.name = on ? '' : name;
      window.dispatchEvent(new Event(on ? 'online' : 'offline'));
    },
    { on: online, name: OFFLINE_NAME },
  );
}

async function counterShown(r: Real): Promise<void> {
  await r.page.waitForURL(/\/pos$/, WAIT);
  await searchField(r.page).waitFor(WAIT);
}

type Outcome = 'paid' | 'error' | 'hung' | 'unconfirmed';

// The sale's own requests: the counter's batch picks (POST /sales/pick) are no payment.
const salePosts = (proxy: FaultProxy) =>
  proxy.passed.filter((p) => p.method === 'POST' && (p.path === '/sales' || p.path === '/counter-sales')).length;

/** What the pay page shows after a take: null while it is still on its way. */
async function outcome(r: Real, before: { posts: number; hangs: number }): Promise<Outcome | null> {
  const { page, proxy } = r;
  const url = page.url();
  if (/\/pos\/sales\//.test(url)) return 'paid';
  if (/\/pos\/offline-receipt/.test(url))
    return (await page.getByRole('heading', { name: 'Payment Received' }).count()) > 0 ? 'paid' : null;
  if (!/\/pos\/pay/.test(url)) return null;
  if ((await page.getByText(/not confirmed|may be recorded/i).count()) > 0) return 'unconfirmed';
  if (proxy.hanging() > before.hangs) return 'hung';
  const answered = salePosts(proxy) > before.posts;
  const busy = (await page.getByRole('button', { name: 'Taking payment…' }).count()) > 0;
  if (answered && !busy && (await page.locator('.pay-main [role="alert"]').count()) > 0) return 'error';
  return null;
}

const mark = (r: Real) => ({
  posts: salePosts(r.proxy),
  hangs: r.proxy.hanging(),
});

async function awaitOutcome(r: Real, before: ReturnType<typeof mark>, what: string): Promise<Outcome> {
  let seen: Outcome | null = null;
  await expect
    .poll(async () => (seen = await outcome(r, before).catch(() => null)), { ...WAIT, message: what })
    .not.toBeNull();
  return seen as unknown as Outcome;
}

/** The cashier's view after a take ended one way or another. */
async function afterTake(m: Model, r: Real, basket: Basket, seen: Outcome): Promise<void> {
  if (seen === 'unconfirmed') {
    // the cashier does as told: asks again on a sound network until it is known
    await r.page.getByRole('button', { name: /Try Again/ }).click();
    seen = await awaitOutcome(r, mark(r), 'the sale not confirmed was asked again');
  }
  if (seen === 'paid') {
    m.paid.push(basket);
    m.cart = {};
    m.page = 'receipt';
    m.waiting = null;
    m.limbo = null;
  } else if (seen === 'hung') {
    m.waiting = { basket, left: false };
  } else {
    // a gateway's failure is not the server's word
    m.waiting = null;
    m.limbo = basket;
  }
}

abstract class Step implements fc.AsyncCommand<Model, Real> {
  abstract check(m: Readonly<Model>): boolean;
  abstract act(m: Model, r: Real): Promise<void>;
  abstract toString(): string;
  async run(m: Model, r: Real): Promise<void> {
    // Nothing changes the cart behind the cashier's back.
    expect(await cartOnPage(r.page), `the cart before ${this}`).toBe(basketText(m.cart));
    await this.act(m, r);
  }
}

/** A scanner's burst and its Enter, with the focus put in the search by F2. */
async function scan(page: Page, item: Scannable): Promise<void> {
  await page.keyboard.press('F2');
  await page.keyboard.type(ITEMS[item].gtin);
  await page.keyboard.press('Enter');
}

const REFUSED = 'This sale can’t change now';

/** A change the counter refuses while the cart's take is unsettled: the cashier is told, the cart stays. */
async function refused(m: Model, r: Real, what: string): Promise<void> {
  await r.page.locator('.toast').filter({ hasText: REFUSED }).last().waitFor(WAIT);
  await drawn(r.page);
  expect(await cartOnPage(r.page), what).toBe(basketText(m.cart));
}

/** Applies a change to the model's cart, or expects it refused while a take is unsettled. */
async function changeCart(m: Model, r: Real, packId: string, by: number, what: string): Promise<void> {
  if (m.limbo) {
    await refused(m, r, `${what} is refused`);
    return;
  }
  m.cart = plus(m.cart, packId, by);
  await untilCart(r, m.cart, what);
}

class Scan extends Step {
  constructor(readonly item: Scannable) {
    super();
  }
  check(m: Readonly<Model>) {
    return m.page === 'counter';
  }
  async act(m: Model, r: Real) {
    await expect.poll(() => searchField(r.page).isEditable(), WAIT).toBe(true);
    await scan(r.page, this.item);
    await changeCart(m, r, ITEMS[this.item].packId, 1, `${this} lands in the cart`);
  }
  toString() {
    return `Scan(${this.item})`;
  }
}

class SearchAdd extends Step {
  check(m: Readonly<Model>) {
    return m.page === 'counter';
  }
  async act(m: Model, r: Real) {
    await searchField(r.page).fill(ITEMS.pcm.name);
    // the list keeps the last answer until the new one comes
    const option = r.page.getByRole('listbox', { name: 'Products' }).getByRole('option').first();
    await option.filter({ hasText: new RegExp(`^${ITEMS.pcm.name}`) }).waitFor(WAIT);
    await r.page.keyboard.press('Enter');
    await changeCart(m, r, ITEMS.pcm.packId, 1, `${this} lands in the cart`);
  }
  toString() {
    return 'SearchAdd(pcm)';
  }
}

class Qty extends Step {
  constructor(
    readonly item: Item,
    readonly by: 1 | -1,
  ) {
    super();
  }
  check(m: Readonly<Model>) {
    return m.page === 'counter' && (m.cart[ITEMS[this.item].packId] ?? 0) > 0;
  }
  async act(m: Model, r: Real) {
    const word = this.by > 0 ? 'more' : 'less';
    await r.page
      .getByRole('button', { name: new RegExp(`^One ${word} ${ITEMS[this.item].name}`) })
      .first()
      .click();
    await changeCart(m, r, ITEMS[this.item].packId, this.by, `${this} changes the cart`);
  }
  toString() {
    return `Qty(${this.item}, ${this.by > 0 ? '+1' : '-1'})`;
  }
}

class Hold extends Step {
  check(m: Readonly<Model>) {
    return m.page === 'counter' && m.online && itemsIn(m.cart) && m.waiting === null && m.limbo === null;
  }
  async act(m: Model, r: Real) {
    const before = r.book.held.length;
    await r.page.getByRole('button', { name: 'Hold Sale' }).click();
    await expect.poll(() => r.book.held.length, { ...WAIT, message: 'the server holds the sale' }).toBe(before + 1);
    m.held.push(m.cart);
    m.cart = {};
    await untilCart(r, m.cart, 'a held sale leaves the counter');
  }
  toString() {
    return 'Hold';
  }
}

class Resume extends Step {
  check(m: Readonly<Model>) {
    return m.page === 'counter' && m.online && !itemsIn(m.cart) && m.held.length > 0;
  }
  async act(m: Model, r: Real) {
    await r.page.getByRole('button', { name: `Held Sales ${m.held.length}` }).click(WAIT);
    const dialog = r.page.getByRole('dialog', { name: 'Held Sales' });
    await dialog.getByRole('button', { name: 'Resume Sale' }).first().click(WAIT);
    m.cart = m.held.shift()!;
    await untilCart(r, m.cart, 'the resumed sale is the cart');
    await dialog.waitFor({ state: 'detached', ...WAIT });
  }
  toString() {
    return 'Resume';
  }
}

/** F8 once the counter offers "Take Payment". */
class Pay extends Step {
  check(m: Readonly<Model>) {
    return m.page === 'counter' && itemsIn(m.cart);
  }
  async act(m: Model, r: Real) {
    await expect.poll(() => r.page.locator('.take-payment').isEnabled(), WAIT).toBe(true);
    await r.page.keyboard.press('F8');
    await r.page.waitForURL(/\/pos\/pay/, WAIT);
    m.page = 'pay';
    await r.page.getByRole('heading', { name: 'Take payment' }).waitFor(WAIT);
  }
  toString() {
    return 'F8';
  }
}

/** A scan and, before it has landed, F8: the sale paid must hold the scanned item. */
class ScanThenPay extends Step {
  constructor(readonly item: Scannable) {
    super();
  }
  check(m: Readonly<Model>) {
    return m.page === 'counter';
  }
  async act(m: Model, r: Real) {
    await expect.poll(() => searchField(r.page).isEditable(), WAIT).toBe(true);
    await scan(r.page, this.item);
    await r.page.keyboard.press('F8');
    // a cart whose take is unsettled refuses the scan and is paid as it stands
    if (!m.limbo) m.cart = plus(m.cart, ITEMS[this.item].packId, 1);
    const want = basketText(m.cart);
    // Online the pay page's module loads before the address changes: wait for the page, not a frame.
    await r.page.waitForURL(/\/pos\/pay/, WAIT).catch(() => {});
    expect(r.page.url(), 'F8 with a scan on its way opens the pay page').toMatch(/\/pos\/pay/);
    await r.page.getByRole('heading', { name: 'Take payment' }).waitFor(WAIT);
    await drawn(r.page);
    expect(await cartOnPage(r.page), 'the scan made before F8 is in the sale').toBe(want);
    m.page = 'pay';
  }
  toString() {
    return `ScanThenF8(${this.item})`;
  }
}

class Take extends Step {
  constructor(
    readonly fault: Fault,
    readonly twice: boolean,
  ) {
    super();
  }
  check(m: Readonly<Model>) {
    return m.page === 'pay' && m.waiting === null && itemsIn(m.cart);
  }
  async act(m: Model, r: Real) {
    const before = mark(r);
    // offline the page sends nothing, so nothing is armed
    if (m.online) r.proxy.arm('POST', '/sales', this.fault);
    // an unsettled take is asked about again under its own name
    const take = r.page.getByRole('button', { name: /^(Take ₦|Try Again$)/ });
    await take.waitFor(WAIT);
    if (this.twice)
      await take.evaluate((b: HTMLButtonElement) => {
        b.click();
        b.click();
      });
    else await take.click();
    const seen = await awaitOutcome(r, before, `${this} ends`);
    r.proxy.disarm();
    await afterTake(m, r, m.cart, seen);
  }
  toString() {
    return `${this.twice ? 'DoubleTake' : 'Take'}(${this.fault})`;
  }
}

/** A scanner read on the pay page, where the focus is in "Handed over". */
class ScanOnPay extends Step {
  constructor(readonly item: Scannable) {
    super();
  }
  check(m: Readonly<Model>) {
    return m.page === 'pay' && m.waiting === null;
  }
  async act(m: Model, r: Real) {
    const posts = mark(r).posts;
    const queued = r.till.shell.entries('queue').length;
    await r.page.keyboard.type(ITEMS[this.item].gtin);
    await r.page.keyboard.press('Enter');
    await drawn(r.page);
    const taken =
      (await r.page.getByRole('button', { name: 'Taking payment…' }).count()) > 0 ||
      /receipt|\/pos\/sales\//.test(r.page.url()) ||
      mark(r).posts > posts ||
      r.till.shell.entries('queue').length > queued;
    expect(taken, 'a scan on the pay page takes no payment').toBe(false);
    if (/\/pos$/.test(r.page.url())) {
      // carried to the counter
      await counterShown(r);
      m.page = 'counter';
      await changeCart(m, r, ITEMS[this.item].packId, 1, 'the scan carried to the counter is in the cart');
    } else {
      // typed too slowly for a burst, the code asks for a second look, which the cashier corrects
      const check = r.page.getByRole('dialog', { name: 'Check the cash handed over' });
      if ((await check.count()) > 0) {
        await check.getByRole('button', { name: 'Correct the Amount' }).click();
        await check.waitFor({ state: 'detached', ...WAIT });
      }
      // what the scanner left in the field is the cashier's to clear
      const field = r.page.getByRole('textbox', { name: 'Handed over' });
      if ((await field.count()) > 0) await field.fill('');
    }
  }
  toString() {
    return `ScanOnPay(${this.item})`;
  }
}

class Back extends Step {
  check(m: Readonly<Model>) {
    return m.page === 'pay';
  }
  async act(m: Model, r: Real) {
    const back = r.page.getByRole('button', { name: 'Back to Sale' });
    if (await back.isDisabled()) return;
    await back.click();
    await counterShown(r);
    m.page = 'counter';
    if (m.waiting) m.waiting.left = true;
  }
  toString() {
    return 'Back';
  }
}

async function shown(m: Model, r: Real): Promise<void> {
  if (m.page === 'counter') await counterShown(r);
  else if (m.page === 'pay')
    await r.page.getByRole('heading', { name: /Take payment|No items to pay for/ }).waitFor(WAIT);
  else await r.page.waitForLoadState();
}

class Reload extends Step {
  check() {
    return true;
  }
  async act(m: Model, r: Real) {
    await r.page.reload();
    // the take on its way ended with the document
    if (m.waiting) m.limbo = m.waiting.basket;
    m.waiting = null;
    await shown(m, r);
  }
  toString() {
    return 'Reload';
  }
}

/** The program closed and started again: a new page on the same store and web storage. */
class Restart extends Step {
  check() {
    return true;
  }
  async act(m: Model, r: Real) {
    const old = r.page;
    r.page = await r.till.context.newPage();
    await old.close();
    r.page.on('pageerror', (error) => r.till.errors.push(error.message));
    await r.page.goto(`${r.till.origin}/__blank`);
    await r.page.evaluate((name) => (window.name = name), m.online ? '' : OFFLINE_NAME);
    await r.page.goto(`${r.till.origin}/pos`);
    m.page = 'counter';
    if (m.waiting) m.limbo = m.waiting.basket;
    m.waiting = null;
    await counterShown(r);
  }
  toString() {
    return 'Restart';
  }
}

class Network extends Step {
  constructor(readonly online: boolean) {
    super();
  }
  check(m: Readonly<Model>) {
    return m.online !== this.online;
  }
  async act(m: Model, r: Real) {
    await setOnline(r.page, this.online);
    m.online = this.online;
  }
  toString() {
    return this.online ? 'Online' : 'Offline';
  }
}

class NextSale extends Step {
  check(m: Readonly<Model>) {
    return m.page === 'receipt';
  }
  async act(m: Model, r: Real) {
    await r.page.goto(`${r.till.origin}/pos`);
    m.page = 'counter';
    await counterShown(r);
  }
  toString() {
    return 'NextSale';
  }
}

/** Ends what is on its way on a sound network, syncs, and compares. */
async function finish(m: Model, r: Real): Promise<void> {
  const before = mark(r);
  const cut = r.page.waitForEvent('requestfailed', {
    predicate: (q) => q.method() === 'POST' && new URL(q.url()).pathname === '/sales',
    ...WAIT,
  });
  const held = r.proxy.hanging() > 0;
  r.proxy.release();
  if (m.waiting && !m.waiting.left) {
    await afterTake(m, r, m.waiting.basket, await awaitOutcome(r, before, 'a held take ends once its line is cut'));
  } else if (m.waiting && held) {
    // the cashier went on; whatever the old take does now, it does unseen
    await cut;
    await quiet(r);
  }
  cut.catch(() => {});
  await drawn(r.page);
  if (!m.online) await setOnline(r.page, true);
  m.online = true;
  await r.page.goto(`${r.till.origin}/pos`);
  m.page = 'counter';
  await counterShown(r);
  if (m.limbo && itemsIn(m.cart) && basketText(m.cart) === basketText(m.limbo)) {
    // the cart of a take that went with its page is back: the cashier takes it again
    await new Pay().act(m, r);
    await new Take('none', false).act(m, r);
  }
  const pending = () => r.till.shell.entries('queue').filter(([, v]) => !(v as QueuedSale).result).length;
  await expect.poll(pending, { ...WAIT, message: 'every queued sale is synced' }).toBe(0);

  const recorded = r.book.recorded.map((s) => {
    let b: Basket = {};
    for (const l of s.lines) b = plus(b, l.packId, l.qty);
    return basketText(b);
  });
  expect(recorded.sort(), 'the server holds each paid basket once, and nothing else').toEqual(
    m.paid.map(basketText).sort(),
  );
  for (const s of r.book.recorded) {
    for (const l of s.lines)
      expect(batchesOf(l.packId), `${s.receiptNumber} sells a batch of ${l.packId}`).toContain(l.batchId);
    // the cashier never types an amount handed over
    for (const p of s.payments) expect(p.tenderedKobo, `${s.receiptNumber}'s cash handed over`).toBeUndefined();
  }
  expect(r.book.held.map((h) => basketText(Object.fromEntries(h.lines.map((l) => [l.packId, l.qty]))))).toEqual(
    m.held.map(basketText),
  );
  expect(await cartOnPage(r.page), 'the cart the cashier was building').toBe(basketText(m.cart));
  expect(r.till.errors).toEqual([]);
}

async function runSale(steps: Iterable<fc.AsyncCommand<Model, Real>>): Promise<void> {
  const api: StandInApi = await startStandInApi();
  const proxy = await startFaultProxy(api.origin);
  const book = installSaleBook(api, session);
  const till = await pages.open('/pos', { ...counterSeed({ session }), api: { ...api, origin: proxy.origin } });
  try {
    const real: Real = { till, page: till.page, proxy, book };
    await counterShown(real);
    const model: Model = { cart: {}, held: [], paid: [], page: 'counter', online: true, waiting: null, limbo: null };
    await fc.asyncModelRun(() => ({ model, real }), steps);
    await finish(model, real);
  } finally {
    await till.close();
    await proxy.close();
    await api.close();
  }
}

const scannable = fc.constantFrom<Scannable>('ctz', 'vtc');
const faults = fc.constantFrom<Fault>('none', 'none', 'refused', 'cut', 'hang', 'server');
// A command listed more than once is drawn that much more often; those whose
// check fails where the run stands are skipped, so about half of them run.
const steps = fc.commands(
  [
    scannable.map((i) => new Scan(i)),
    scannable.map((i) => new Scan(i)),
    fc.constant(new SearchAdd()),
    fc
      .tuple(fc.constantFrom<Item>('ctz', 'vtc', 'pcm'), fc.constantFrom<1 | -1>(1, -1))
      .map(([i, by]) => new Qty(i, by)),
    fc.constant(new Hold()),
    fc.constant(new Resume()),
    fc.constant(new Pay()),
    fc.constant(new Pay()),
    fc.constant(new Pay()),
    scannable.map((i) => new ScanThenPay(i)),
    faults.map((f) => new Take(f, false)),
    faults.map((f) => new Take(f, false)),
    faults.map((f) => new Take(f, false)),
    faults.map((f) => new Take(f, true)),
    scannable.map((i) => new ScanOnPay(i)),
    fc.constant(new Back()),
    fc.constant(new Reload()),
    fc.constant(new Restart()),
    fc.boolean().map((on) => new Network(on)),
    fc.constant(new NextSale()),
  ],
  { maxCommands: 16, size: 'max' },
);

// A sound sale, then each failure the property found, shrunk, with what the till did.
const CASES: [string, Step[]][] = [
  [
    'control: a sale on a sound network, online then offline',
    [
      new Scan('ctz'),
      new Pay(),
      new Take('none', false),
      new NextSale(),
      new Network(false),
      new Restart(),
      new SearchAdd(),
      new Pay(),
      new Take('none', false),
    ],
  ],
  // react-query paused its queries at the window's "offline" event: the name search asked nobody until "online"
  ['the name search still answers after the network drops', [new Network(false), new SearchAdd()]],
  // F8 is dropped while the scanned item is still being looked up: the cart is empty, so there is nothing to pay
  ['F8 pressed while a scan is on its way pays the scanned item', [new ScanThenPay('ctz')]],
  // found by the model (seed 1809161459): the same on the first counter of a till started again
  [
    'after a start again, F8 pressed while a scan is on its way pays the scanned item',
    [new Restart(), new ScanThenPay('ctz')],
  ],
  // the focus opens in "Handed over": the scanner's digits become the cash and its Enter takes the payment
  ['a scan on the pay page takes no payment', [new Scan('ctz'), new Pay(), new ScanOnPay('vtc')]],
  // the cut answer is read as "offline": the sale the server recorded is queued with a new id and synced again
  [
    'an answer cut after the server recorded it records the sale once',
    [new Scan('ctz'), new Pay(), new Take('cut', false)],
  ],
  // a take that never answers holds the pay page; when its line is cut it is read as "offline" and queued
  // with a new id, though the server recorded it
  [
    'a take that never answers, then is cut, records the sale once',
    [new Scan('ctz'), new Pay(), new Take('hang', false)],
  ],
  // the take that never answers leaves "Back to Sale" open; when its line is cut it queues the old basket
  // and clears the cart the cashier is building
  [
    'a take that never answers touches no later cart',
    [new Scan('ctz'), new Pay(), new Take('hang', false), new Back(), new Scan('vtc')],
  ],
  // found by the model (seed 1691677056): the cart of a take that never answered comes back after a start
  // again with its attempt; a scan changed it, and it was paid under a new key beside the first
  [
    'a take unheard before a start again is taken again as it was, never beside a changed cart',
    [new ScanThenPay('ctz'), new Take('hang', true), new Restart(), new ScanThenPay('ctz')],
  ],
  // found by the model (seed 692895375): the counter opened by the carried scan asks for its batch picks,
  // a POST this test counted as a payment taken
  [
    'a scan carried from the pay page to the counter takes no payment',
    [new SearchAdd(), new Pay(), new ScanOnPay('ctz')],
  ],
  // and seed 1833644711, the same after a scan made just before F8
  [
    'a scan carried back after F8 with a scan on its way takes no payment',
    [new ScanThenPay('ctz'), new ScanOnPay('ctz')],
  ],
  // the same after a gateway's 503: the cart changed and its first take may have been recorded
  [
    'a cart whose take met a gateway failure stays as it was until taken again',
    [
      new Scan('ctz'),
      new Pay(),
      new Take('server', false),
      new Back(),
      new Scan('vtc'),
      new Pay(),
      new Take('none', false),
    ],
  ],
];

describe('a sale under faults', () => {
  it.each(CASES)('%s', { timeout: 120_000 }, (_, list) => runSale(list));

  it('records each paid basket once, nothing unpaid, and loses no cart', { timeout: 900_000 }, async () => {
    await fc.assert(
      fc.asyncProperty(steps, (s) => runSale(s)),
      { numRuns: 15 },
    );
  });
});
