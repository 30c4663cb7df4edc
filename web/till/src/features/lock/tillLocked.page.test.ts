// @vitest-environment node
// The locked till with no connection, on the built pages in Chromium.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { startStandInApi } from '../../../test/standInApi';
import { cacheEntries, cachedSession, TILL, tillStaff, type PersonSeed } from '../../../test/tillPeople';

const pages = pagesForSuite();
const ANSWER_FOR_ANOTHER = 'The server answered for someone else. The till stays locked; try again.';
const owner: PersonSeed = { id: 'u-owner', name: 'Ngozi Eze', roleLabel: 'Cashier', pin: '4821' };
const other: PersonSeed = { id: 'u-other', name: 'Tunde Bello', roleLabel: 'Cashier', pin: '1111' };
const staff = tillStaff([owner, other]);

function lockedTill(extra: Record<string, string> = {}) {
  return {
    offline: true,
    store: { cache: { ...cacheEntries([owner, other]), [`staff:${TILL.branchId}`]: staff } },
    localStorage: {
      'quillon.device': JSON.stringify(TILL),
      'qln-session': JSON.stringify({ session: cachedSession(owner), locked: true }),
      ...extra,
    },
  };
}

/**
 * Waits for the locator on a page whose clock is paused, letting its
 * zero-delay timers run (the query cache hands its answers on with them).
 */
async function shows(page: Page, locator: Locator): Promise<void> {
  await expect
    .poll(
      async () => {
        await page.clock.runFor(5);
        return locator.isVisible();
      },
      { timeout: 60_000 },
    )
    .toBe(true);
}

function unlockedTill() {
  const till = lockedTill();
  return {
    ...till,
    localStorage: {
      ...till.localStorage,
      'qln-session': JSON.stringify({ session: cachedSession(owner), locked: false }),
    },
  };
}

describe('the locked till offline', () => {
  it('refuses a wrong PIN, then lets the owner back to the page they locked', async () => {
    const returnTo = { path: '/pos/pay?method=card', userId: owner.id, branchId: TILL.branchId, at: Date.now() };
    const till = await pages.open('/locked', lockedTill({ 'orbel.returnTo': JSON.stringify(returnTo) }));
    const { page } = till;
    await page.getByRole('button', { name: /Tunde Bello/ }).waitFor();
    await shot(page, 'locked');
    await page.keyboard.type('4820');
    await page.getByText('Incorrect PIN.', { exact: true }).waitFor();
    await page.getByText('0 of 4 digits entered').waitFor();
    expect(page.url()).toMatch(/\/locked$/);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session')!).locked)).toBe(true);

    await page.getByRole('button', { name: 'Fingerprint' }).click();
    await page.getByText('Fingerprint not set up on this till. Enter your PIN.').waitFor();
    await page.keyboard.type('4821');
    await page.waitForURL('**/pos/pay?method=card');
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session')!))).toMatchObject({
      locked: false,
      session: { user: { id: owner.id }, needsStepUp: true },
    });
    expect(await page.evaluate(() => localStorage.getItem('orbel.returnTo'))).toBeNull();
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  });

  it('counts wrong PINs with the offline sign-in, waits after five, and ends the wait by itself', async () => {
    const till = await pages.open('/offline', lockedTill());
    const { page } = till;
    await page.clock.install();
    await till.goto('/locked');
    await page.getByRole('button', { name: /Tunde Bello/ }).waitFor();
    // from here the page's time moves only when the test says
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5_000);
    for (let i = 0; i < 3; i++) {
      await page.keyboard.type('0000');
      await page.getByText('Incorrect PIN.', { exact: true }).waitFor();
      await page.getByText('0 of 4 digits entered').waitFor();
    }

    // one more on the offline sign-in page of the same till
    const stored = await page.evaluate(() => localStorage.getItem('qln-session'));
    await page.evaluate(() => localStorage.removeItem('qln-session'));
    await till.goto('/sign-in/offline');
    await page.getByRole('button', { name: /Tunde/ }).click();
    await page.keyboard.type('0000');
    await page.getByText('Incorrect PIN. 1 attempt remaining.').waitFor();

    await page.evaluate((text) => localStorage.setItem('qln-session', text!), stored);
    await till.goto('/locked');
    await shows(page, page.getByRole('button', { name: /Tunde Bello/ }));
    await page.keyboard.type('0000');
    await page.getByText('Too many attempts. Try again in 30 seconds.').waitFor();
    await shot(page, 'locked-wait');
    await page.keyboard.type('4821');
    expect(await page.getByText('0 of 4 digits entered').count()).toBe(1);
    expect(await page.getByRole('button', { name: '4', exact: true }).isDisabled()).toBe(true);

    // the wait counts down each second, on the page as it stands
    for (let left = 29; left >= 10; left--) {
      await page.clock.runFor(1_000);
      await page.getByText(`Too many attempts. Try again in ${left} seconds.`).waitFor();
    }
    await till.goto('/locked');
    await shows(page, page.getByText('Too many attempts. Try again in 10 seconds.'));
    await page.clock.runFor(10_000);
    await expect
      .poll(() => page.getByRole('button', { name: '4', exact: true }).isEnabled(), { timeout: 30_000 })
      .toBe(true);
    expect(await page.getByText(/Too many attempts/).count()).toBe(0);
    // the next wrong PIN waits twice as long
    await page.keyboard.type('0000');
    await page.getByText('Too many attempts. Try again in 60 seconds.').waitFor();
    await page.clock.runFor(60_000);
    await expect
      .poll(() => page.getByRole('button', { name: '4', exact: true }).isEnabled(), { timeout: 30_000 })
      .toBe(true);
    await page.keyboard.type('4821');
    await page.waitForURL('**/pos');
    // the owner's PIN forgets the owner's four; Tunde's one stays counted
    expect(new Map(till.shell.entries('cache')).get('pin-attempts')).toMatchObject({
      people: { 'u-other': { failures: 1 } },
    });
    expect(
      Object.keys((new Map(till.shell.entries('cache')).get('pin-attempts') as { people: object }).people),
    ).toEqual(['u-other']);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session')!))).toMatchObject({
      locked: false,
      offlinePin: true,
      session: { user: { id: owner.id } },
    });
    expect(till.errors).toEqual([]);
  });

  it('sends another person to their role home and keeps the record for its owner', async () => {
    const returnTo = { path: '/pos/sync', userId: owner.id, branchId: TILL.branchId, at: Date.now() };
    const till = await pages.open('/locked', lockedTill({ 'orbel.returnTo': JSON.stringify(returnTo) }));
    const { page } = till;
    await page.getByRole('button', { name: /Tunde Bello/ }).click();
    await page.keyboard.type('1111');
    await page.waitForURL('**/pos');
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('orbel.returnTo')!))).toEqual(returnTo);
  });

  it('tells a listed person without an offline credential on this till', async () => {
    const till = await pages.open('/locked', {
      ...lockedTill(),
      store: {
        cache: {
          ...cacheEntries([owner]),
          [`staff:${TILL.branchId}`]: staff,
        },
      },
    });
    const { page } = till;
    await page.getByRole('button', { name: /Tunde Bello/ }).click();
    await page.keyboard.type('1111');
    await page
      .getByText(
        'Tunde Bello hasn’t signed in on this tablet while online in the last 7 days, so can’t sign in offline.',
      )
      .waitFor();
  });

  it('locks from “Switch person” on the counter and brings the owner back to the page and query they left', async () => {
    const till = await pages.open('/pos/pay?method=card', unlockedTill());
    const { page } = till;
    await page.getByRole('button', { name: 'Signed in as Ngozi Eze, cashier. Switch person' }).click();
    await page.waitForURL('**/locked');
    await page.getByRole('button', { name: /Tunde Bello/ }).waitFor();
    await page.keyboard.type('4821');
    await page.waitForURL('**/pos/pay?method=card');
    expect(till.errors).toEqual([]);
  });

  it('locks a signed-in counter after two minutes without use', async () => {
    const till = await pages.open('/offline', unlockedTill());
    const { page } = till;
    await page.clock.install();
    await till.goto('/pos/sync');
    await page.getByRole('button', { name: /Switch person/ }).waitFor();
    // from here the page's time moves only when the test says
    // a few seconds ahead: the two calls may be seconds apart on a busy machine
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5_000);
    await page.clock.runFor(60_000);
    await page.keyboard.press('Shift');
    await page.clock.runFor(119_000);
    expect(page.url()).toMatch(/\/pos\/sync$/);
    await page.clock.runFor(1_000);
    await expect.poll(() => page.url(), { timeout: 30_000 }).toMatch(/\/locked$/);
    await page.getByRole('heading', { name: 'Till Locked' }).waitFor();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('orbel.returnTo')!).path)).toBe('/pos/sync');
  });

  it('never locks a counter on a PC that is not a shared till', async () => {
    const { localStorage: stored } = unlockedTill();
    const till = await pages.open('/offline', {
      offline: true,
      localStorage: { 'qln-session': stored['qln-session'] },
    });
    const { page } = till;
    await page.clock.install();
    await till.goto('/pos/sync');
    await page.getByRole('link', { name: 'View Pending Sales' }).waitFor();
    await page.clock.runFor(10 * 60_000);
    expect(page.url()).toMatch(/\/pos\/sync$/);
    expect(await page.getByRole('button', { name: /Switch person/ }).count()).toBe(0);
  });
});

describe('the locked till online', () => {
  it('passes the till only to the person whose PIN the server accepted', async () => {
    const api = await startStandInApi();
    try {
      let answerFor = other;
      api.on('GET', `/branches/${TILL.branchId}/till-staff`, { json: staff });
      api.on('POST', '/session/switch-user', () => ({ json: cachedSession(answerFor) }));
      api.otherwise({ json: [] });
      const { offline: _offline, ...till } = lockedTill();
      const open = await pages.open('/locked', { ...till, api });
      const { page } = open;
      await page.getByRole('button', { name: /Tunde Bello/ }).waitFor();
      // the owner's PIN, answered with another person's session
      await page.keyboard.type('4821');
      await page.getByText(ANSWER_FOR_ANOTHER).waitFor();
      await shot(page, 'locked-answer-for-another');
      expect(page.url()).toMatch(/\/locked$/);
      expect(await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session')!))).toMatchObject({
        locked: true,
        session: { user: { id: owner.id } },
      });
      answerFor = owner;
      await page.keyboard.type('4821');
      await page.waitForURL('**/pos');
      await page
        .getByRole('status')
        .filter({ hasText: `Signed in as ${owner.name}` })
        .waitFor();
      expect(await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session')!))).toMatchObject({
        locked: false,
        session: { user: { id: owner.id } },
      });
      expect(open.errors).toEqual([]);
    } finally {
      await api.close();
    }
  });
});
