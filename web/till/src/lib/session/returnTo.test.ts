// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { RETURN_TO_KEY } from './returnTo';

const load = () => import('./returnTo');
const T = 1_800_000_000_000;
const HOUR = 3_600_000;
const stored = () => localStorage.getItem(RETURN_TO_KEY);

describe('takeReturnTo', () => {
  const CASES: [
    string,
    { path?: unknown; userId?: string; branchId?: string | null; at?: number },
    string,
    string | null,
    number,
    string | null,
    boolean,
  ][] = [
    // label, saved record changes, user, branch, time after saving, answer, record left stored
    ['the same user within four hours', {}, 'u1', 'b1', 4 * HOUR, '/pos/pay?method=card', false],
    ['another user', {}, 'u2', 'b1', HOUR, null, true],
    ['the same user on another branch', {}, 'u1', 'b2', HOUR, null, true],
    ['the same user after four hours', {}, 'u1', 'b1', 4 * HOUR + 1, null, false],
    ['a record without a branch', { branchId: null }, 'u1', null, HOUR, '/pos/pay?method=card', false],
    ['a path that leaves the origin with "//"', { path: '//evil.example/pos' }, 'u1', 'b1', HOUR, null, false],
    ['a path that leaves the origin with "/\\"', { path: '/\\evil.example/pos' }, 'u1', 'b1', HOUR, null, false],
    ['a path that hides "//" behind a tab', { path: '/\t/evil.example' }, 'u1', 'b1', HOUR, null, false],
    ['a path that is not a path', { path: 'https://evil.example/' }, 'u1', 'b1', HOUR, null, false],
    ['a path that is not text', { path: 42 }, 'u1', 'b1', HOUR, null, false],
  ];
  it.each(CASES)('answers %s', async (_label, change, userId, branchId, after, answer, left) => {
    const record = { path: '/pos/pay?method=card', userId: 'u1', branchId: 'b1', at: T, ...change };
    localStorage.setItem(RETURN_TO_KEY, JSON.stringify(record));
    const { takeReturnTo } = await load();
    expect(takeReturnTo(userId, branchId, T + after)).toBe(answer);
    expect(stored() !== null).toBe(left);
  });

  it.each([
    ['not JSON', '{oops'],
    ['no user', JSON.stringify({ path: '/pos', branchId: 'b1', at: T })],
    ['null', 'null'],
  ])('answers null for a record that does not parse: %s', async (_label, text) => {
    localStorage.setItem(RETURN_TO_KEY, text);
    const { takeReturnTo } = await load();
    expect(takeReturnTo('u1', 'b1', T)).toBeNull();
  });

  it('answers the same path again within 10 seconds, for the same user and branch only', async () => {
    const { saveReturnTo, takeReturnTo } = await load();
    saveReturnTo('/pos/sync', 'u1', 'b1', T);
    expect(takeReturnTo('u1', 'b1', T + 1000)).toBe('/pos/sync');
    expect(stored()).toBeNull();
    expect(takeReturnTo('u1', 'b1', T + 10_999)).toBe('/pos/sync');
    expect(takeReturnTo('u2', 'b1', T + 2000)).toBeNull();
    expect(takeReturnTo('u1', 'b1', T + 11_000)).toBeNull();
  });

  it('forgets the repeat answer on clearReturnTo', async () => {
    const { saveReturnTo, takeReturnTo, clearReturnTo } = await load();
    saveReturnTo('/pos', 'u1', 'b1', T);
    expect(takeReturnTo('u1', 'b1', T)).toBe('/pos');
    clearReturnTo();
    expect(takeReturnTo('u1', 'b1', T + 1)).toBeNull();
  });
});

describe('saveReturnTo', () => {
  it.each([
    '/sign-in',
    '/sign-in/offline',
    '/sign-in?next=x',
    '/locked',
    '/branch',
    '/branch/new',
    '/accept-invite',
    '/reset?t=1',
  ])('never remembers %s', async (path) => {
    const { saveReturnTo } = await load();
    saveReturnTo(path, 'u1', 'b1', T);
    expect(stored()).toBeNull();
  });

  it('remembers other paths, the latest lock replacing the record', async () => {
    const { saveReturnTo } = await load();
    saveReturnTo('/pos', 'u1', 'b1', T);
    saveReturnTo('/lockedout', 'u2', null, T + 5);
    expect(JSON.parse(stored()!)).toEqual({ path: '/lockedout', userId: 'u2', branchId: null, at: T + 5 });
  });

  it('carries on when local storage refuses', async () => {
    const { saveReturnTo, takeReturnTo } = await load();
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('full');
    };
    try {
      expect(() => saveReturnTo('/pos', 'u1', 'b1', T)).not.toThrow();
    } finally {
      Storage.prototype.setItem = setItem;
    }
    expect(takeReturnTo('u1', 'b1', T)).toBeNull();
  });
});
