import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type Call } from '../../../test/fakeShell';
import { registerTestDevice, standInApiForSuite } from '../../../test/standInApi';
import type { OfflineSale, QueuedOperation, SyncResult } from './queueRecords';

const server = standInApiForSuite();

const load = async () => {
  await registerTestDevice();
  const queue = await import('./offlineQueue');
  const { tillStore } = await import('../desktop/tillStore');
  return { ...queue, tillStore };
};

const sale: OfflineSale = {
  lines: [{ packId: 'pk1', qty: 2, batchId: 'bt1', locationId: 'loc1', unitPriceKobo: 50000 }],
  payments: [{ method: 'cash', amountKobo: 100000 }],
};
const saleBy = (actingUserId: string) => ({
  actingUserId,
  branchId: 'b9',
  sale,
  summary: { lines: [{ name: 'Paracetamol 500mg', qty: 2, lineTotalKobo: 100000 }], totalKobo: 100000 },
});
const daysAgo = (d: number) => new Date(Date.now() - d * 86_400_000).toISOString();

describe('offline sale numbers', () => {
  it.each([
    ['Victoria Island Branch', 'VI'],
    ['Ikeja branch', 'IK'],
    ['Branch', 'BR'],
    ['Lekki Phase 1', 'LP1'],
    ['', 'BR'],
    ['   ', 'BR'],
    ['Абуджа', 'BR'],
  ])('branch %j has code %s', async (name, code) => {
    const { branchCode } = await load();
    expect(branchCode(name)).toBe(code);
  });

  it.each([
    ['Till 2', 'T2'],
    ['till-02', 'T02'],
    ['Front desk', 'FRONTDESK'],
    ['Tiller', 'TER'],
    ['', 'T1'],
  ])('till %j has code %s', async (name, code) => {
    const { tillCode } = await load();
    expect(tillCode(name)).toBe(code);
  });

  it('numbers the first sale on a fresh store and keeps the counter', async () => {
    const { offlineQueue, tillStore } = await load();
    const queued = await offlineQueue.add(saleBy('A'), 'IK');
    expect(queued.offlineNumber).toBe('IK-T2-0001');
    expect(Object.keys(queued)).toEqual([
      'actingUserId',
      'branchId',
      'sale',
      'summary',
      'clientOpId',
      'offlineNumber',
      'clientAt',
    ]);
    expect(queued.clientOpId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(await tillStore.get('cache', 'offline-counter')).toBe(1);
    expect(await tillStore.get('queue', queued.clientOpId)).toEqual(queued);
    expect(await offlineQueue.get('IK-T2-0001')).toEqual(queued);
  });

  it('queues a payment attempt once, under its id, however often it is added', async () => {
    const { offlineQueue, tillStore } = await load();
    const attempt = crypto.randomUUID();
    const first = await offlineQueue.add(saleBy('A'), 'IK', attempt);
    const again = await offlineQueue.add(saleBy('A'), 'IK', attempt);
    expect(first.clientOpId).toBe(attempt);
    expect(again).toEqual(first);
    expect(await tillStore.get('cache', 'offline-counter')).toBe(1);
    expect(await offlineQueue.all()).toEqual([first]);
  });

  it('writes the 10,000th sale with five digits', async () => {
    const { offlineQueue, tillStore } = await load();
    await tillStore.set('cache', 'offline-counter', 9999);
    expect((await offlineQueue.add(saleBy('A'), 'IK')).offlineNumber).toBe('IK-T2-10000');
  });

  it('gives overlapping adds different numbers', async () => {
    installFakeShell();
    const { offlineQueue } = await load();
    const numbers = await Promise.all([1, 2, 3, 4].map(() => offlineQueue.add(saleBy('A'), 'IK')));
    expect(numbers.map((q) => q.offlineNumber)).toEqual(['IK-T2-0001', 'IK-T2-0002', 'IK-T2-0003', 'IK-T2-0004']);
  });

  it.each([
    ['the sale write', (c: Call) => c.command === 'store_set' && c.args.part === 'queue', 'IK-T2-0043'],
    ['the counter write', (c: Call) => c.command === 'store_set' && c.args.key === 'offline-counter', 'IK-T2-0042'],
    ['the counter read', (c: Call) => c.command === 'store_get' && c.args.key === 'offline-counter', 'IK-T2-0042'],
  ])(
    'inside the desktop program a failed %s rejects instead of landing in the browser',
    async (_n, pick, nextNumber) => {
      const shell = installFakeShell({ cache: { 'offline-counter': 41 } });
      const { offlineQueue, tillStore } = await load();
      await tillStore.keys('queue'); // the move
      shell.failWhen(pick);
      await expect(offlineQueue.add(saleBy('A'), 'IK')).rejects.toMatchObject({ code: 'store_failed' });
      shell.failWhen(null);
      expect(shell.parts.queue.size).toBe(0);
      const { browserStore } = await import('../desktop/browserStore');
      expect(await browserStore.keys('queue')).toEqual([]);
      expect(await browserStore.keys('cache')).toEqual([]);
      // numbering goes on from the desktop counter: a number may be skipped, never reused
      expect((await offlineQueue.add(saleBy('A'), 'IK')).offlineNumber).toBe(nextNumber);
    },
  );
});

describe('queueing a sale outside the desktop program', () => {
  const refuse = (how: string) => () => {
    throw new DOMException(how, how);
  };
  afterEach(() => vi.restoreAllMocks());
  it.each([
    ['there is no browser database', () => vi.stubGlobal('indexedDB', undefined)],
    [
      'the database is full',
      () => vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(refuse('QuotaExceededError')),
    ],
    [
      'the write is aborted',
      () =>
        vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore) {
          this.transaction.abort();
          return {} as IDBRequest<IDBValidKey>;
        }),
    ],
  ])('rejects when %s', async (_n, breakIt) => {
    const { offlineQueue } = await load();
    breakIt();
    await expect(offlineQueue.add(saleBy('A'), 'IK')).rejects.toMatchObject({
      code: 'store_failed',
      message: "This PC couldn't read or save the till's offline data.",
    });
  });
});

describe('sync', () => {
  async function queueThree() {
    const loaded = await load();
    const { offlineQueue, tillStore } = loaded;
    const tick = () => new Promise((r) => setTimeout(r, 3)); // distinct clientAt times
    const a1 = await offlineQueue.add(saleBy('A'), 'IK');
    await tick();
    const countLine = await offlineQueue.addCountLine({
      actingUserId: 'B',
      countLine: { countId: 'c1', batchId: 'bt1', locationId: 'loc1', countedQty: 7, name: 'Paracetamol' },
    });
    await tick();
    const a2 = await offlineQueue.add(saleBy('A'), 'IK');
    await tillStore.set('cache', 'credential:A', {
      credential: 'token-A',
      expiresAt: 'x',
      claims: { sub: 'A', dev: 'till-4', pin: 'x' },
    });
    return { ...loaded, a1, a2, countLine };
  }

  it('sends every pending record in one request with the cached credentials', async () => {
    const { offlineQueue, a1, a2, countLine } = await queueThree();
    server.on('POST', '/sync', { json: { results: [] } });
    await offlineQueue.sync();
    expect(server.seen).toHaveLength(1);
    const [request] = server.seen;
    expect(request.headers['x-device-token']).toBeDefined();
    expect(request.body).toEqual({
      deviceId: 'till-4',
      credentials: { A: 'token-A' },
      ops: [
        {
          clientOpId: a1.clientOpId,
          type: 'sales.create',
          actingUserId: 'A',
          clientAt: a1.clientAt,
          payload: { ...sale, offlineNumber: 'IK-T2-0001' },
        },
        {
          clientOpId: countLine.clientOpId,
          type: 'stock.count_line',
          actingUserId: 'B',
          clientAt: countLine.clientAt,
          payload: { countId: 'c1', batchId: 'bt1', locationId: 'loc1', countedQty: 7 },
        },
        {
          clientOpId: a2.clientOpId,
          type: 'sales.create',
          actingUserId: 'A',
          clientAt: a2.clientAt,
          payload: { ...sale, offlineNumber: 'IK-T2-0002' },
        },
      ],
    });
    expect(Object.keys((request.body as { ops: { payload: object }[] }).ops[0].payload).at(-1)).toBe('offlineNumber');
  });

  it('stores every result and counts what synced', async () => {
    const { offlineQueue, a1, a2, countLine, syncStatus } = await queueThree();
    const results: SyncResult[] = [
      { clientOpId: a1.clientOpId, status: 'duplicate', original: 'applied', receiptNumber: 'R1' },
      { clientOpId: countLine.clientOpId, status: 'clash' },
      { clientOpId: a2.clientOpId, status: 'rejected', error: { message: 'Pack withdrawn' } },
      { clientOpId: 'unknown', status: 'applied' },
    ];
    server.on('POST', '/sync', { json: { results } });
    const summary = await offlineQueue.sync();
    // every result counts, also the one that matches no record here
    expect(summary).toMatchObject({ synced: 3, clashes: 1, rejected: 1 });
    const stored = await offlineQueue.everything();
    expect(stored.map((r) => r.result)).toEqual(results.slice(0, 3));
    expect(stored.every((r) => r.syncedAt === summary!.at)).toBe(true);
    expect(syncStatus.get()).toMatchObject({ pending: 0, syncing: false, last: summary });
  });

  it('still counts the records a run left pending', async () => {
    const { offlineQueue, a1, syncStatus } = await queueThree();
    server.on('POST', '/sync', async () => {
      await offlineQueue.add(saleBy('A'), 'IK'); // queued while the run is under way
      return { json: { results: [{ clientOpId: a1.clientOpId, status: 'applied' }] } };
    });
    await offlineQueue.sync();
    expect(syncStatus.get().pending).toBe(3);
    expect(await offlineQueue.pending()).toHaveLength(3);
  });

  it.each([
    ['no connection', { hang: true }],
    ['a server failure', { status: 502, text: 'bad gateway' }],
  ])('answers null on %s and keeps everything pending', async (_n, reply) => {
    const { offlineQueue, setRequestTimeout } = { ...(await queueThree()), ...(await import('../api/transport')) };
    setRequestTimeout(100);
    server.on('POST', '/sync', reply);
    expect(await offlineQueue.sync()).toBeNull();
    expect(await offlineQueue.pending()).toHaveLength(3);
  });

  it('gets a backlog through that one request could not carry within the time-out', async () => {
    // A server that takes 20 ms per record and applies them even when the till has given up waiting.
    const backlog = Array.from({ length: 500 }, (_, i) => {
      const id = `op-${String(i).padStart(3, '0')}`;
      return [
        id,
        {
          ...saleBy('A'),
          clientOpId: id,
          offlineNumber: `IK-T2-${i}`,
          clientAt: new Date(1_700_000_000_000 + i).toISOString(),
        },
      ];
    });
    installFakeShell({ queue: Object.fromEntries(backlog) });
    const { offlineQueue } = await load();
    const { setRequestTimeout } = await import('../api/transport');
    setRequestTimeout(4000);
    const applied = new Set<string>();
    server.on('POST', '/sync', async (seen) => {
      const ops = (seen.body as { ops: { clientOpId: string }[] }).ops;
      await new Promise((r) => setTimeout(r, 20 * ops.length));
      for (const op of ops) applied.add(op.clientOpId);
      return { json: { results: ops.map((op) => ({ clientOpId: op.clientOpId, status: 'applied' })) } };
    });
    const summary = await offlineQueue.sync();
    expect(applied.size).toBe(500);
    expect(summary).toMatchObject({ synced: 500, clashes: 0, rejected: 0 });
    expect(await offlineQueue.pending()).toHaveLength(0);
    const sent = server.seen.flatMap((s) =>
      (s.body as { ops: { clientOpId: string }[] }).ops.map((op) => op.clientOpId),
    );
    expect(sent).toEqual(backlog.map(([id]) => id)); // each once, in clientAt order
  }, 60_000);

  it('keeps everything pending when a sync answer has no results', async () => {
    const { offlineQueue } = await queueThree();
    server.on('POST', '/sync', { json: { ok: true } });
    expect(await offlineQueue.sync()).toBeNull();
    expect(await offlineQueue.pending()).toHaveLength(3);
  });

  it('passes a refusal by the server on', async () => {
    const { offlineQueue, syncStatus } = await queueThree();
    server.on('POST', '/sync', { status: 403, json: { code: 'device_revoked', message: 'This till was removed.' } });
    await expect(offlineQueue.sync()).rejects.toMatchObject({ code: 'device_revoked' });
    expect(syncStatus.get().syncing).toBe(false);
  });

  it('runs once at a time, and not at all while the browser is offline', async () => {
    const { offlineQueue, tillStore } = await queueThree();
    server.on('POST', '/sync', { delayMs: 50, json: { results: [] } });
    const [first, second] = await Promise.all([offlineQueue.sync(), offlineQueue.sync()]);
    expect(first).not.toBeNull();
    expect(second).toBeNull();
    expect(server.seen).toHaveLength(1);

    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const all = vi.spyOn(tillStore, 'all');
    expect(await offlineQueue.sync()).toBeNull();
    expect(all).not.toHaveBeenCalled();
    vi.restoreAllMocks();
  });
});

describe('prune and status', () => {
  it('removes records synced eight days ago and keeps the rest', async () => {
    const { offlineQueue, tillStore } = await load();
    const record = (id: string, clientAt: string, synced?: string): QueuedOperation => ({
      actingUserId: 'A',
      countLine: { countId: 'c', batchId: 'b', locationId: 'l', countedQty: 1, name: 'n' },
      clientOpId: id,
      clientAt,
      ...(synced !== undefined ? { result: { clientOpId: id, status: 'applied' }, syncedAt: synced } : {}),
    });
    await tillStore.set('queue', 'eight', record('eight', daysAgo(9), daysAgo(8)));
    await tillStore.set('queue', 'six', record('six', daysAgo(9), daysAgo(6)));
    await tillStore.set('queue', 'pending', record('pending', daysAgo(30)));
    await tillStore.set('queue', 'garbled', record('garbled', daysAgo(30), 'not a time'));
    await offlineQueue.prune();
    expect((await tillStore.keys('queue')).sort()).toEqual(['garbled', 'pending', 'six']);
  });

  it('counts pending records on the first subscription', async () => {
    const { offlineQueue, useSyncStatus } = await load();
    await offlineQueue.add(saleBy('A'), 'IK');
    await offlineQueue.add(saleBy('A'), 'IK');
    vi.resetModules();
    const fresh = await import('./offlineQueue');
    const seen: number[] = [];
    function Probe() {
      seen.push(fresh.useSyncStatus().pending);
      return null;
    }
    (globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;
    const root = createRoot(document.createElement('div'));
    await act(async () => root.render(createElement(Probe)));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(seen.at(0)).toBe(0);
    expect(seen.at(-1)).toBe(2);
    await act(async () => root.unmount());
    expect(useSyncStatus).toBeDefined();
  });
});
