// @vitest-environment node
// The session guard on the built pages: where a guarded page sends a till
// with no session or a locked one, with full document loads offline.
import { describe, expect, it } from 'vitest';
import { makeSession } from '../sessions';
import { pagesForSuite } from './harness';

const pages = pagesForSuite();
const stored = (locked: unknown) => JSON.stringify({ session: makeSession(), locked });

describe('a guarded page', () => {
  it.each([
    ['no stored session', '/sign-in', {}],
    ['a locked session', '/locked', { 'qln-session': stored(true) }],
    ['a lock flag of the wrong type', '/locked', { 'qln-session': stored('no') }],
    ['a session of the wrong shape', '/sign-in', { 'qln-session': JSON.stringify({ session: [1], locked: false }) }],
  ])('with %s goes to %s', async (_name, target, local: Record<string, string>) => {
    const till = await pages.open('/pos/pay', { offline: true, localStorage: local });
    await till.page.waitForURL(`**${target}`);
    expect(await till.page.title()).toMatch(/ · Quillon Pharmacy$/);
    expect(await till.page.evaluate(() => localStorage.getItem('qln-session') === null)).toBe(target === '/sign-in');
    expect(till.errors).toEqual([]);
    expect(till.violations).toEqual([]);
    await till.close();
  });
});
