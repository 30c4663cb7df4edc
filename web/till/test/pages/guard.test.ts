// @vitest-environment node
// The session guard on the built pages: where a guarded page sends a till
// with no session or a locked one, with full document loads offline.
import { describe, expect, it } from 'vitest';
import { deviceRecordText, makeSession } from '../sessions';
import { pagesForSuite, shot } from './harness';

const pages = pagesForSuite();
const stored = (locked: unknown) => JSON.stringify({ session: makeSession(), locked });

describe('a guarded page', () => {
  it.each([
    ['no stored session', '/sign-in', {}],
    ['a locked session', '/locked', { 'qln-session': stored(true) }],
    ['a lock flag of the wrong type', '/locked', { 'qln-session': stored('no') }],
    ['a session of the wrong shape', '/sign-in', { 'qln-session': JSON.stringify({ session: [1], locked: false }) }],
  ])('with %s goes to %s', async (_name, target, local: Record<string, string>) => {
    // a shared till of the user's branch, where the locked page stays
    const device = { 'quillon.device': deviceRecordText() };
    const till = await pages.open('/pos/pay', { offline: true, localStorage: { ...device, ...local } });
    await till.page.waitForURL(`**${target}`);
    expect(await till.page.title()).toMatch(/ · Quillon Pharmacy$/);
    expect(await till.page.evaluate(() => localStorage.getItem('qln-session') === null)).toBe(target === '/sign-in');
    expect(till.errors).toEqual([]);
    expect(till.violations).toEqual([]);
    await till.close();
  });
});

describe('an address no route answers', () => {
  it('shows the framework’s not-found screen when the router is asked for it', async () => {
    const till = await pages.open('/sign-in', { offline: true });
    const { page } = till;
    await page.getByRole('heading', { name: 'Sign In' }).waitFor();
    await page.evaluate(() => {
      history.pushState(null, '', '/no-such-page');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.getByRole('heading', { name: 'This page could not be found.' }).waitFor();
    expect(await page.getByRole('heading', { name: '404' }).count()).toBe(1);
    await expect.poll(() => page.title(), { timeout: 30_000 }).toBe('404: This page could not be found.');
    await shot(page, 'not-found');
    expect(till.errors).toEqual([]);
    await till.close();
  });
});
