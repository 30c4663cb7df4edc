import { describe, expect, it, vi } from 'vitest';
import { priceListProduct, queuedSale, tillState } from '../../../test/priceLists';
import { registerTestDevice, standInApiForSuite } from '../../../test/standInApi';
import type { StoredFault } from './storedRead';

const server = standInApiForSuite();

const sale = queuedSale('op-good');

async function load() {
  await registerTestDevice();
  const { tillStore } = await import('../desktop/tillStore');
  const { offlineQueue } = await import('../offline/offlineQueue');
  const { offlineCache } = await import('../offline/offlineCache');
  const { onStoredFault } = await import('./storedRead');
  const faults: StoredFault[] = [];
  onStoredFault((fault) => faults.push(fault));
  return { tillStore, offlineQueue, offlineCache, faults };
}

/** The stand-in server applies every op it is sent, answering `status` for those named. */
function applyAll(odd: Record<string, string> = {}) {
  server.on('POST', '/sync', (request) => {
    const ops = (request.body as { ops: { clientOpId: string }[] }).ops;
    return {
      json: { results: ops.map((op) => ({ clientOpId: op.clientOpId, status: odd[op.clientOpId] ?? 'applied' })) },
    };
  });
}

describe('a queue record that does not fit', () => {
  it.each([
    ['neither sale nor count line', { actingUserId: 'A', clientOpId: 'op-bad', clientAt: '2026-12-16T09:00:00.000Z' }],
    ['a sale of the wrong shape', { ...sale, clientOpId: 'op-bad', sale: { lines: 'two' } }],
    ['a count line without its count', { actingUserId: 'A', clientOpId: 'op-bad', clientAt: 'x', countLine: {} }],
    ['not a record at all', 'op-bad'],
  ])('%s: is skipped, kept as stored and reported once; the others sync', async (_name, bad) => {
    const { tillStore, offlineQueue, faults } = await load();
    await tillStore.set('queue', 'op-bad', bad);
    await tillStore.set('queue', 'op-good', sale);
    applyAll();
    const first = await offlineQueue.sync();
    await offlineQueue.sync();
    expect(first).toMatchObject({ synced: 1 });
    expect((await offlineQueue.everything()).map((r) => [r.clientOpId, r.result?.status])).toEqual([
      ['op-good', 'applied'],
    ]);
    expect(await tillStore.get('queue', 'op-bad')).toEqual(bad);
    await offlineQueue.prune();
    expect(await tillStore.get('queue', 'op-bad')).toEqual(bad);
    expect(faults.filter((f) => f.where.startsWith('queue/'))).toHaveLength(1);
  });
});

describe('a sync status the pages do not know', () => {
  it('is not stored as done: the record stays pending and the run counts it nowhere', async () => {
    const { tillStore, offlineQueue } = await load();
    await tillStore.set('queue', 'op-good', sale);
    applyAll({ 'op-good': 'parked' });
    expect(await offlineQueue.sync()).toMatchObject({ synced: 0, clashes: 0, rejected: 0 });
    expect((await offlineQueue.pending()).map((r) => r.clientOpId)).toEqual(['op-good']);
    expect(await tillStore.get('queue', 'op-good')).toEqual(sale);
  });

  it('stored by an earlier page, reads as pending and goes again', async () => {
    const { tillStore, offlineQueue } = await load();
    await tillStore.set('queue', 'op-good', { ...sale, result: { clientOpId: 'op-good', status: 'parked' } });
    expect((await offlineQueue.pending()).map((r) => r.result)).toEqual([undefined]);
    applyAll();
    await offlineQueue.sync();
    expect((await offlineQueue.everything())[0].result).toEqual({ clientOpId: 'op-good', status: 'applied' });
  });
});

describe('cached records that do not fit', () => {
  it('a till state without openedBy is no till state, and the gate draws a card', async () => {
    const { tillStore, offlineCache, faults } = await load();
    const state = tillState();
    const damaged = { ...state, shift: { ...state.shift, openedBy: undefined } };
    await tillStore.set('cache', 'till-state', JSON.parse(JSON.stringify(damaged)));
    expect(await offlineCache.tillState.get()).toBeUndefined();
    expect(faults.map((f) => f.where)).toEqual(['cache/till-state']);
    await tillStore.set('cache', 'till-state', state);
    expect(await offlineCache.tillState.get()).toEqual(state);
  });

  it('a product with an unknown schedule is left out of the offline search; the others are found', async () => {
    const { tillStore, faults } = await load();
    const list = {
      asOf: '2026-12-16T08:00:00.000Z',
      products: [priceListProduct('Paracetamol'), priceListProduct('Paraffin', { schedule: 'gsl' as never })],
    };
    await tillStore.set('cache', 'prices:b9', list);
    const { searchOffline } = await import('../catalogue/offlinePicking');
    expect((await searchOffline('b9', 'para', 10)).map((p) => p.id)).toEqual(['Paracetamol']);
    expect(faults.map((f) => f.where)).toEqual(['cache/prices:b9 product Paraffin']);
    expect(await tillStore.get('cache', 'prices:b9')).toEqual(list);
  });

  it('a credential with damaged claims is no credential', async () => {
    const { tillStore, offlineCache } = await load();
    const good = { credential: 't', expiresAt: '2030-01-01T00:00:00.000Z', claims: { sub: 'A', dev: 'd', pin: 'p' } };
    await tillStore.set('cache', 'credential:A', good);
    await tillStore.set('cache', 'credential:B', { ...good, claims: { sub: 'B', dev: 4, pin: 'p' } });
    expect(await offlineCache.credential.all()).toEqual([good]);
    expect(await offlineCache.credential.get('B')).toBeUndefined();
  });
});

describe('the cart', () => {
  const rx = {
    prescriptionId: 'rx1',
    number: 'RX-1',
    patient: { id: 'p1', number: 'P-1', name: 'Bola' },
    lines: [],
    totalKobo: 0,
    checkedBy: { name: 'Ngozi' },
    checkedAt: '2026-12-16T09:00:00.000Z',
    signOff: { by: { name: 'Ngozi' }, at: '2026-12-16T09:00:00.000Z' },
  };
  const line = {
    key: 'k1',
    productId: 'p',
    packId: 'pk',
    name: 'Paracetamol',
    packName: 'Card',
    packUnits: 12,
    unitPriceKobo: 450,
    qty: 1,
  };

  it.each([
    ['a checkedAt that is not a date', { lines: [], prescriptions: [{ ...rx, checkedAt: 'yesterday' }] }, null],
    [
      'a sign-off time that is not a date',
      { lines: [], prescriptions: [{ ...rx, signOff: { ...rx.signOff, at: '' } }] },
      null,
    ],
    ['two lines with one key', { lines: [line, line].map((l) => ({ ...l, department: 'x' })) }, null],
    ['a line kept without a department', { lines: [line] }, { lines: [{ ...line, department: '' }] }],
    ['a sound prescription', { lines: [], prescriptions: [rx] }, { lines: [], prescriptions: [rx] }],
  ])('%s', async (_name, stored, read) => {
    const { readCart } = await import('../cart/readCart');
    expect(readCart(JSON.stringify(stored))).toEqual(read ?? { lines: [] });
  });

  it('the counter never writes a line its reader refuses: a line without a department survives a reload', async () => {
    const first = await import('../cart/useCart');
    const item = { productId: 'p', packId: 'pk', name: 'Water', packName: 'Bottle', packUnits: 1, unitPriceKobo: 300 };
    first.cartStore.add('b9', item as Parameters<typeof first.cartStore.add>[1]);
    first.cartStore.update('b9', first.cartStore.get('b9').lines[0].key, { qty: 3 });
    vi.resetModules(); // the next page load
    const again = await import('../cart/useCart');
    expect(again.cartStore.get('b9').lines).toMatchObject([{ packId: 'pk', qty: 3, department: '' }]);
  });

  it('a change the schema refuses is not stored: the last sound cart stays for the next load', async () => {
    const first = await import('../cart/useCart');
    const { onStoredFault } = await import('./storedRead');
    const faults: StoredFault[] = [];
    onStoredFault((f) => faults.push(f));
    const item = { productId: 'p', packId: 'pk', name: 'Water', packName: 'Bottle', packUnits: 1, unitPriceKobo: 300 };
    first.cartStore.add('b9', { ...item, department: 'groceries' });
    const stored = localStorage.getItem('qln.cart.b9');
    first.cartStore.update('b9', first.cartStore.get('b9').lines[0].key, { qty: 0.5 });
    expect(localStorage.getItem('qln.cart.b9')).toBe(stored);
    expect(faults.map((f) => f.where)).toEqual(['qln.cart.b9']);
  });
});

describe('the device record', () => {
  it.each([
    [
      'a sound record',
      { token: 'd1.b2.t4.s', branchId: 'b2', branchName: 'Lekki', tillName: 'Till 4' },
      'device',
      'b2',
    ],
    ['names of the wrong type read as empty', { token: 'd1.b2.t4.s', branchId: 'b2', tillName: 7 }, 'device', 'b2'],
    ['a token of another kind', { token: 'x.b2', branchId: 'b2' }, 'fallback', ''],
    ['no branch', { token: 'd1.b2.t4.s', branchId: '' }, 'fallback', ''],
    ['marked none', { none: true }, 'none', ''],
  ])('%s', async (_name, record, source, branchId) => {
    localStorage.setItem('quillon.device', JSON.stringify(record));
    const { fallbackView, readDeviceView } = await import('../device/device');
    if (source === 'fallback') expect(readDeviceView()).toBe(fallbackView);
    else expect(readDeviceView()).toMatchObject({ source, branchId });
  });
});
