// Any stored value, sound or damaged, is read without a throw and never stops
// the sound records syncing.
import fc from 'fast-check';
import * as v from 'valibot';
import { describe, expect, it } from 'vitest';
import { GOOD_COUNT_LINE, GOOD_SALE, storedValue, type StoredKind } from '../../../test/storedMutations';
import { registerTestDevice, standInApiForSuite } from '../../../test/standInApi';

const server = standInApiForSuite();
const RUNS = { numRuns: 30 };

const isIdentified = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' &&
  value !== null &&
  !Array.isArray(value) &&
  typeof (value as { clientOpId?: unknown }).clientOpId === 'string';

async function freshPage() {
  const { vi } = await import('vitest');
  vi.resetModules();
  localStorage.clear();
  const { IDBFactory } = await import('fake-indexeddb');
  globalThis.indexedDB = new IDBFactory();
  await registerTestDevice();
  const { tillStore } = await import('../desktop/tillStore');
  return { tillStore, ...(await import('./stored')) };
}

describe('stored queue records', () => {
  it('a sync run with damaged records ends, syncs the sound ones and leaves the others as stored', async () => {
    server.on('POST', '/sync', (request) => ({
      json: {
        results: (request.body as { ops: { clientOpId: string }[] }).ops.map((op) => ({
          clientOpId: op.clientOpId,
          status: 'applied',
        })),
      },
    }));
    await fc.assert(
      fc.asyncProperty(
        fc.array(
          fc.oneof(storedValue('queue sale'), storedValue('queue count line'), storedValue('queue synced sale')),
          {
            maxLength: 4,
          },
        ),
        async (values) => {
          const { tillStore, QueuedOperationSchema } = await freshPage();
          const { offlineQueue } = await import('../offline/offlineQueue');
          await tillStore.set('queue', GOOD_SALE.clientOpId, GOOD_SALE);
          await tillStore.set('queue', GOOD_COUNT_LINE.clientOpId, GOOD_COUNT_LINE);
          // each under its own id, as the queue files them
          const keys = values.map((_value, i) => `damaged-${i}`);
          const damaged = values.map((value, i) => (isIdentified(value) ? { ...value, clientOpId: keys[i] } : value));
          for (const [i, value] of damaged.entries()) await tillStore.set('queue', keys[i], value);
          await offlineQueue.sync();
          for (const id of [GOOD_SALE.clientOpId, GOOD_COUNT_LINE.clientOpId]) {
            expect(await tillStore.get('queue', id)).toMatchObject({ result: { status: 'applied' } });
          }
          for (const [i, value] of damaged.entries()) {
            // (the store keeps no null: it reads as nothing there)
            if (value !== null && !v.safeParse(QueuedOperationSchema, value).success) {
              expect(await tillStore.get('queue', keys[i])).toEqual(value);
            }
          }
          expect(await offlineQueue.pending()).toEqual([]);
          await offlineQueue.prune();
          const { saleOutcome, syncedSales } = await import('../../features/sync/syncTexts');
          for (const shown of syncedSales(await offlineQueue.all())) if (shown.result) saleOutcome(shown.result);
        },
      ),
      // found: a second record naming the sound sale's id
      { ...RUNS, examples: [[[GOOD_SALE]]] },
    );
  });
});

describe('stored cache records and local storage', () => {
  const readers: [StoredKind, (value: unknown) => Promise<unknown>][] = [
    [
      'till-state',
      async (value) => {
        const { tillStore } = await freshPage();
        await tillStore.set('cache', 'till-state', value);
        const { offlineCache } = await import('../offline/offlineCache');
        const { gateCard } = await import('../../features/counter/gate');
        const data = await offlineCache.tillState.get();
        gateCard(null, 'd1.x.y', { data });
        return data;
      },
    ],
    [
      'prices',
      async (value) => {
        const { tillStore } = await freshPage();
        await tillStore.set('cache', 'prices:b9', value);
        const { searchOffline, pickOffline } = await import('../catalogue/offlinePicking');
        await searchOffline('b9', 'c', 20);
        await pickOffline('b9', [{ packId: 'pcm-box', qty: 1 }]).catch((error: unknown) => {
          expect(error).toBeInstanceOf(Error); // "not in the price list" and kin: refusals, not crashes
        });
        const { offlineCache } = await import('../offline/offlineCache');
        return offlineCache.priceList.get('b9');
      },
    ],
    [
      'staff',
      async (value) => {
        const { tillStore } = await freshPage();
        await tillStore.set('cache', 'staff:b9', value);
        const { offlineCache } = await import('../offline/offlineCache');
        return offlineCache.tillStaff.get('b9');
      },
    ],
    [
      'credential',
      async (value) => {
        const { tillStore } = await freshPage();
        await tillStore.set('cache', 'credential:u-ada', value);
        const { offlineCache } = await import('../offline/offlineCache');
        await offlineCache.credential.all();
        return offlineCache.credential.get('u-ada');
      },
    ],
    [
      'head-office',
      async (value) => {
        const { tillStore } = await freshPage();
        await tillStore.set('cache', 'head-office:u-ada', value);
        const { headOfficeCache } = await import('../offline/hostedCache');
        return headOfficeCache.load('u-ada', 2);
      },
    ],
    [
      'cart',
      async (value) => {
        await freshPage();
        localStorage.setItem('qln.cart.b9', JSON.stringify(value));
        const { cartStore, amountToPay, itemCount } = await import('../cart');
        const cart = cartStore.get('b9');
        amountToPay(cart);
        itemCount(cart);
        return cart;
      },
    ],
    [
      'device',
      async (value) => {
        await freshPage();
        localStorage.setItem('quillon.device', JSON.stringify(value));
        const { readDeviceView } = await import('../device/device');
        return readDeviceView();
      },
    ],
  ];

  it.each(readers)('%s: any value is read without a throw', async (kind, read) => {
    await fc.assert(
      fc.asyncProperty(storedValue(kind), async (value) => {
        await read(value);
      }),
      RUNS,
    );
  });
});
