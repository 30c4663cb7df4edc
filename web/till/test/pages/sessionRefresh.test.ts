// @vitest-environment node
// A cashier signed in by PIN on a till whose web view still holds a manager's
// cookie: when the API comes back, every refresh of the session runs, and
// the till stays the cashier's, down to the next queued sale.
import { describe, expect, it } from 'vitest';
import type { QueuedSale } from '../../src/lib/offline/queueRecords';
import { addBySearch, PRICES, TILL_STATE } from '../counterSeed';
import { standInApiForSuite } from '../standInApi';
import { cacheEntries, cachedSession, TILL, type PersonSeed } from '../tillPeople';
import { pagesForSuite, shot } from './harness';

const pages = pagesForSuite();
const api = standInApiForSuite();

const cashier: PersonSeed = { id: 'u-ada', name: 'Ada Obi', pin: '1357' };
const manager: PersonSeed = {
  id: 'u-bisi',
  name: 'Bisi Adeyemi',
  role: 'branch_manager',
  roleLabel: 'Branch Manager',
  pin: '9090',
};

describe('the session refresh on a till signed in by PIN', () => {
  it('keeps the cashier when the API answers for the manager’s cookie', async () => {
    let apiDown = true;
    const managerSession = { ...cachedSession(manager), limits: { discountPct: 100, discountKobo: 10_000_000 } };
    api.on('GET', '/session', () => (apiDown ? { drop: true } : { json: managerSession }));
    // the rest of the API stays out of reach, so the counter sells from its cache
    api.otherwise({ drop: true });
    const till = await pages.open('/offline', {
      offline: true,
      api,
      store: {
        cache: { ...cacheEntries([cashier, manager]), [`prices:${TILL.branchId}`]: PRICES, 'till-state': TILL_STATE },
      },
      localStorage: { 'quillon.device': JSON.stringify(TILL) },
    });
    const { page } = till;
    await page.clock.install();
    await till.goto('/sign-in/offline');
    await page.getByRole('button', { name: /Ada/ }).click();
    await page.keyboard.type('1357');
    await page.waitForURL('**/pos');
    const pill = page.getByRole('button', { name: 'Signed in as Ada Obi, cashier. Switch person' });
    await pill.waitFor();

    // the API comes back, and every trigger of the refresh fires
    apiDown = false;
    await page.evaluate(() => {
      window.dispatchEvent(new Event('focus'));
      window.dispatchEvent(new Event('qln:not-on-duty'));
      document.dispatchEvent(new Event('visibilitychange'));
    });
    for (let minute = 0; minute < 5; minute++) {
      // a key each minute keeps the idle lock away
      await page.keyboard.press('Shift');
      await page.clock.runFor(60_000);
    }
    await page.keyboard.press('Shift');
    // from here the page's timers and frames run as usual again
    await page.clock.resume();
    await pill.waitFor();
    expect(api.seen.filter((s) => s.path === '/session')).toEqual([]);
    expect(await page.evaluate(() => JSON.parse(sessionStorage.getItem('qln-session')!))).toMatchObject({
      offlinePin: true,
      session: { user: { id: 'u-ada' }, limits: { discountPct: 10 } },
    });

    await addBySearch(page, 'para');
    const pay = page.locator('.take-payment');
    await expect.poll(() => pay.isEnabled(), { timeout: 60_000 }).toBe(true);
    await pay.click();
    await page.waitForURL('**/pos/pay?method=cash');
    await page.getByLabel('Handed over').fill('1000');
    await page.getByRole('button', { name: /^Take ₦/ }).click();
    await page.waitForURL(/\/pos\/offline-receipt\?n=/);
    const sales = till.shell.entries('queue').map(([, v]) => v as QueuedSale);
    expect(sales.map((s) => s.actingUserId)).toEqual(['u-ada']);
    expect(till.errors).toEqual([]);
  });
});

describe('an "unauthenticated" answer to a till signed in by PIN', () => {
  it('keeps the PIN session and offers the password sign-in', async () => {
    const session = { ...cachedSession(cashier), needsStepUp: true };
    api.on('GET', '/tills/current/shift', { status: 401, json: { code: 'unauthenticated', message: 'Sign in' } });
    api.on('POST', '/auth/refresh', {
      status: 401,
      json: { code: 'unauthenticated', message: 'Sign in', details: { reason: 'session_ended' } },
    });
    api.otherwise({ json: [] });
    const till = await pages.open('/pos', {
      api,
      store: { cache: { [`prices:${TILL.branchId}`]: PRICES, 'till-state': TILL_STATE } },
      localStorage: {
        'quillon.device': JSON.stringify(TILL),
        'qln-session': JSON.stringify({ session, locked: false, offlinePin: true }),
      },
    });
    const { page } = till;
    const offer = page.getByRole('status').filter({ hasText: 'Signed in with your PIN' });
    await offer.waitFor();
    await shot(page, 'pin-session-password-offer');
    await page.getByRole('button', { name: 'Signed in as Ada Obi, cashier. Switch person' }).waitFor();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session')!))).toMatchObject({
      offlinePin: true,
      session: { user: { id: 'u-ada' } },
    });
    // the sign-in page is loaded afresh, after the frame itself has left for it
    const loaded = page.waitForEvent('load');
    await offer.getByRole('button', { name: 'Sign In with Password' }).click();
    await loaded;
    await page.waitForURL('**/sign-in');
    expect(await page.evaluate(() => localStorage.getItem('qln-session'))).toBeNull();
    expect(till.errors).toEqual([]);
  });
});
