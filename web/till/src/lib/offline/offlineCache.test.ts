import { describe, expect, it } from 'vitest';
import { priceListProduct } from '../../../test/priceLists';
import { registerTestDevice, standInApiForSuite } from '../../../test/standInApi';
import type { Session } from './records';

const server = standInApiForSuite();

const load = async () => {
  const cache = await import('./offlineCache');
  const { tillStore } = await import('../desktop/tillStore');
  return { ...cache, tillStore };
};

const product = (id: string, name = id) => priceListProduct(id, { genericName: name });
const minutesAgo = (m: number) => new Date(Date.now() - m * 60_000).toISOString();
const priceRequests = () =>
  server.seen.filter((s) => s.path === '/products/price-list').map((s) => s.query.get('since'));

const base64url = (text: string) =>
  Buffer.from(text).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const claims = {
  sub: 'u1',
  dev: 'till-4',
  pin: '$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA',
  licenceValidTo: '2027-01-31',
};
const tokenFor = (c: object) => `${base64url('{"alg":"EdDSA"}')}.${base64url(JSON.stringify(c))}.c2ln`;
const credentialToken = tokenFor(claims);

const session = (branch: { id: string; name: string } | null) =>
  ({ user: { id: 'u1', name: 'Ada Obi', branchIds: ['b9'] }, branch }) as unknown as Session;

describe('price list refresh', () => {
  it('with nothing cached asks twice for the whole list and keeps the first asOf', async () => {
    let n = 0;
    server.on('GET', '/products/price-list', () =>
      ++n === 1
        ? { json: { asOf: 'first-asof', products: [product('p1')] } }
        : { json: { asOf: 'second-asof', products: [product('p1'), product('p2')] } },
    );
    const { offlineCache, tillStore } = await load();
    const list = await offlineCache.priceList.refresh('b9');
    expect(priceRequests()).toEqual([null, null]);
    expect(list).toEqual({ asOf: 'first-asof', products: [product('p1'), product('p2')] });
    expect(await tillStore.get('cache', 'prices:b9')).toEqual(list);
  });

  it('merges changes by id into a list 59 minutes old, appending new products', async () => {
    const asOf = minutesAgo(59);
    server.on('GET', '/products/price-list', {
      json: { asOf: 'now', products: [product('p2', 'new name'), product('p9')] },
    });
    const { offlineCache, tillStore } = await load();
    await tillStore.set('cache', 'prices:b9', { asOf, products: [product('p1'), product('p2'), product('p3')] });
    const list = await offlineCache.priceList.refresh('b9');
    expect(priceRequests()).toEqual([asOf]);
    expect(list.products.map((p) => [p.id, p.genericName])).toEqual([
      ['p1', 'p1'],
      ['p2', 'new name'],
      ['p3', 'p3'],
      ['p9', 'p9'],
    ]);
    expect(list.asOf).toBe('now');
  });

  it('reloads the whole list when the cached one is 61 minutes old', async () => {
    const asOf = minutesAgo(61);
    server.on('GET', '/products/price-list', (seen) =>
      seen.query.has('since')
        ? { json: { asOf: 'changes-asof', products: [product('p2')] } }
        : { json: { asOf: 'full-asof', products: [product('p2'), product('p4')] } },
    );
    const { offlineCache } = await load();
    const { tillStore } = await import('../desktop/tillStore');
    await tillStore.set('cache', 'prices:b9', { asOf, products: [product('p1'), product('p2')] });
    const list = await offlineCache.priceList.refresh('b9');
    expect(priceRequests()).toEqual([asOf, null]);
    expect(list).toEqual({ asOf: 'changes-asof', products: [product('p2'), product('p4')] });
  });

  it('treats an unreadable asOf as fresh, and a failed request leaves the list alone', async () => {
    const cached = { asOf: 'garbled', products: [product('p1')] };
    server.on('GET', '/products/price-list', { status: 503, text: 'down' });
    const { offlineCache, tillStore } = await load();
    await tillStore.set('cache', 'prices:b9', cached);
    await expect(offlineCache.priceList.refresh('b9')).rejects.toMatchObject({ code: 'server' });
    expect(priceRequests()).toEqual(['garbled']);
    expect(await offlineCache.priceList.get('b9')).toEqual(cached);
  });

  it('reads a found list from the store once per page load; a refresh replaces the kept copy', async () => {
    server.on('GET', '/products/price-list', { json: { asOf: 'now', products: [product('p2')] } });
    const { offlineCache, tillStore } = await load();
    expect(await offlineCache.priceList.get('b9')).toBeUndefined();
    await tillStore.set('cache', 'prices:b9', { asOf: minutesAgo(5), products: [product('p1')] });
    expect((await offlineCache.priceList.get('b9'))?.products).toEqual([product('p1')]);
    await tillStore.set('cache', 'prices:b9', { asOf: 'elsewhere', products: [] });
    expect((await offlineCache.priceList.get('b9'))?.products).toEqual([product('p1')]);
    const refreshed = await offlineCache.priceList.refresh('b9');
    expect(await offlineCache.priceList.get('b9')).toBe(refreshed);
  });
});

describe('credentials', () => {
  it('stores the credential with its claims under the signed-in user', async () => {
    await registerTestDevice();
    server.on('POST', '/session/offline-credential', {
      json: { credential: credentialToken, expiresAt: '2027-01-01T00:00:00.000Z' },
    });
    const { offlineCache } = await load();
    await offlineCache.credential.refresh('u1');
    expect(await offlineCache.credential.get('u1')).toEqual({
      credential: credentialToken,
      expiresAt: '2027-01-01T00:00:00.000Z',
      claims,
    });
    expect(server.seen[0].headers['x-device-token']).toBeDefined();
    expect(await offlineCache.credential.all()).toHaveLength(1);
  });

  it.each([
    ['a failed request', { status: 500, text: 'x' }],
    ['a token whose middle is not JSON', { json: { credential: 'a.bm90IGpzb24.c', expiresAt: 'x' } }],
    // the web view's cookie may still be another person's
    [
      'a credential issued for another person',
      { json: { credential: tokenFor({ ...claims, sub: 'u2' }), expiresAt: 'x' } },
    ],
    ['claims without a PIN hash', { json: { credential: tokenFor({ sub: 'u1', dev: 'till-4' }), expiresAt: 'x' } }],
    ['an answer without its expiry', { json: { credential: credentialToken } }],
  ])('keeps the earlier credential after %s', async (_name, reply) => {
    await registerTestDevice();
    server.on('POST', '/session/offline-credential', reply);
    const { offlineCache, tillStore } = await load();
    const earlier = { credential: 'old', expiresAt: '2027-01-01T00:00:00.000Z', claims };
    await tillStore.set('cache', 'credential:u1', earlier);
    await offlineCache.credential.refresh('u1');
    expect(await offlineCache.credential.get('u1')).toEqual(earlier);
  });
});

describe('refreshOfflineCache', () => {
  it('fills every entry on a shared till', async () => {
    await registerTestDevice();
    server.on('POST', '/session/offline-credential', { json: { credential: credentialToken, expiresAt: 'x' } });
    server.on('GET', '/products/price-list', { json: { asOf: 'a', products: [] } });
    server.on('GET', '/branches/b9/till-staff', {
      json: [{ id: 'u1', name: 'Ada Obi', initials: 'AO', roleLabel: 'Cashier', lastActiveAt: null }],
    });
    server.on('GET', '/tills/current/shift', { status: 500, text: 'broken' });
    const { refreshOfflineCache, tillStore } = await load();
    await refreshOfflineCache(session({ id: 'b9', name: 'Ikeja' }));
    expect(await tillStore.keys('cache')).toEqual(['credential:u1', 'prices:b9', 'session:u1', 'staff:b9']);
  });

  it.each([
    ['a PC that is not a shared till', false, { id: 'b9', name: 'Ikeja' }],
    ['a session without a branch', true, null],
  ])('caches nothing on %s', async (_name, shared, branch) => {
    if (shared) await registerTestDevice();
    const { refreshOfflineCache, tillStore } = await load();
    await refreshOfflineCache(session(branch));
    expect(await tillStore.keys('cache')).toEqual([]);
    expect(server.seen).toHaveLength(0);
  });
});
