// @vitest-environment node
// The calls a page waits for before it moves on, against a stand-in API that
// never answers (a network that drops packets): each gives up after the
// transport's limit, and the page moves on or says so.
import { describe, expect, it } from 'vitest';
import { standInApiForSuite } from '../standInApi';
import { cacheEntries, cachedSession, TILL, type PersonSeed } from '../tillPeople';
import { pagesForSuite, shot, type OpenOptions, type OpenPage } from './harness';

const pages = pagesForSuite();
const api = standInApiForSuite();

const LIMIT_MS = 15_000;
const ada: PersonSeed = { id: 'u-ada', name: 'Ada Obi', pin: '1357' };
const device = { 'quillon.device': JSON.stringify(TILL) };

/** Opens the page with the clock under the test's hand and every API call hanging. */
async function openHanging(path: string, options: OpenOptions): Promise<OpenPage> {
  api.otherwise({ hang: true });
  const till = await pages.open('/offline', { ...options, api });
  await till.page.clock.install();
  await till.goto(path);
  return till;
}

/** Waits until the page's request is on its way, then lets the page's time run past the limit. */
async function pastTheLimit(till: OpenPage, method: string, path: string): Promise<void> {
  await expect.poll(() => api.seen.some((s) => s.method === method && s.path === path), { timeout: 60_000 }).toBe(true);
  await till.page.clock.runFor(LIMIT_MS);
}

describe('a call that never answers', () => {
  it('“Sign Out” on the counter signs out on this till after the limit', async () => {
    const session = JSON.stringify({ session: cachedSession(ada), locked: false });
    const till = await openHanging('/pos/sync', {
      offline: true,
      store: { cache: cacheEntries([ada]) },
      localStorage: { ...device, 'qln-session': session },
    });
    const { page } = till;
    await page.getByRole('button', { name: 'Open the full menu' }).click();
    await page.getByRole('button', { name: 'Sign Out' }).click();
    await expect
      .poll(() => page.getByRole('button', { name: 'Sign Out' }).isDisabled(), { timeout: 30_000 })
      .toBe(true);
    await shot(page, 'counter-menu-signing-out');
    await pastTheLimit(till, 'POST', '/auth/sign-out');
    await page.waitForURL('**/sign-in');
    expect(await page.evaluate(() => localStorage.getItem('qln-session'))).toBeNull();
    expect(till.errors).toEqual([]);
  });

  it('the password sign-in says it is offline after the limit and takes the form again', async () => {
    const till = await openHanging('/sign-in', { localStorage: device });
    const { page } = till;
    await page.getByLabel('Email or phone number').fill('ada@example.ng');
    await page.getByLabel('Password', { exact: true }).fill('secret');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await pastTheLimit(till, 'POST', '/auth/sign-in');
    await page
      .getByText('Offline. Staff who signed in on this tablet in the last 7 days can still sign in with their PIN.')
      .waitFor();
    expect(await page.getByRole('button', { name: 'Sign In', exact: true }).isEnabled()).toBe(true);
    await shot(page, 'sign-in-timed-out');
    expect(till.errors).toEqual([]);
  });

  it('the locked till takes keys again after a PIN check that timed out, and “Sign In with Password” moves on', async () => {
    const staff = [{ id: ada.id, name: ada.name, initials: 'AO', roleLabel: 'Cashier', lastActiveAt: null }];
    api.on('GET', `/branches/${TILL.branchId}/till-staff`, { json: staff });
    const session = JSON.stringify({ session: cachedSession(ada), locked: true });
    const till = await openHanging('/locked', { localStorage: { ...device, 'qln-session': session } });
    const { page } = till;
    await page.getByRole('button', { name: /Ada Obi/ }).waitFor();
    await page.keyboard.type('1357');
    await pastTheLimit(till, 'POST', '/session/switch-user');
    await page.getByText('No internet connection').waitFor();
    await page.getByText('0 of 4 digits entered').waitFor();
    expect(await page.getByRole('button', { name: '1', exact: true }).isEnabled()).toBe(true);

    await page.getByRole('button', { name: 'Sign In with Password' }).click();
    await pastTheLimit(till, 'POST', '/auth/sign-out');
    await page.waitForURL('**/sign-in');
    await page.getByLabel('Email or phone number').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('qln-session'))).toBeNull();
    expect(till.errors).toEqual([]);
  });
});
