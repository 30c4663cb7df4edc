// @vitest-environment node
// The sync page in Chromium on the built pages: online with a conflict to
// resolve, and offline as the compiled-in pages always are.
import { describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { tillState } from '../../../test/priceLists';
import { deviceRecordText, makeSession } from '../../../test/sessions';
import { standInApiForSuite, standInClashes } from '../../../test/standInApi';
import type { QueuedSale } from '../../lib/offline/queueRecords';

const pages = pagesForSuite();
const api = standInApiForSuite();

const names = ['Paracetamol 500mg', 'Amoxicillin 500mg', 'Vitamin C 1000mg', 'Ibuprofen 200mg'];
function sale(n: number, result: QueuedSale['result']): QueuedSale {
  return {
    actingUserId: 'u-ada',
    branchId: 'b-ikeja',
    sale: { lines: [], payments: [{ method: 'cash', amountKobo: 0 }] },
    summary: {
      lines: [{ name: names[n % 4], qty: 1 + (n % 3), lineTotalKobo: 45000 * (1 + (n % 3)) }],
      totalKobo: 45000 * (1 + (n % 3)),
    },
    clientOpId: `op-${n}`,
    offlineNumber: `IK-T2-${String(n).padStart(4, '0')}`,
    clientAt: new Date(Date.UTC(2026, 11, 16, 7, 10 + n * 3)).toISOString(),
    ...(result ? { result, syncedAt: '2026-12-16T09:00:00.000Z' } : {}),
  };
}
const sales = [
  sale(1, { clientOpId: 'op-1', status: 'applied', receiptNumber: 'R-20431', saleId: 's1' }),
  sale(2, { clientOpId: 'op-2', status: 'clash', receiptNumber: 'R-20432', saleId: 's2' }),
  sale(3, { clientOpId: 'op-3', status: 'duplicate', original: 'applied', receiptNumber: 'R-20433', saleId: 's3' }),
  sale(4, { clientOpId: 'op-4', status: 'rejected', error: { message: 'This pack was withdrawn.' } }),
  sale(5, undefined),
];
const seed = {
  store: { queue: Object.fromEntries(sales.map((s) => [s.clientOpId, s])), cache: { 'till-state': tillState() } },
  localStorage: {
    'qln-session': JSON.stringify({ session: makeSession({ permissions: ['sell', 'refund'] }), locked: false }),
  },
};

describe('the sync page', () => {
  it('online lists the synced sales and resolves a conflict', async () => {
    const { resolved } = standInClashes(api, [
      { id: 'c1', productName: 'Amoxicillin 500mg', stockBefore: 1, stockAfter: -1, saleIds: ['s2', 's-lekki'] },
    ]);
    api.on('POST', '/sync', (seen) => ({
      json: {
        results: (seen.body as { ops: { clientOpId: string }[] }).ops.map((op) => ({
          clientOpId: op.clientOpId,
          status: 'applied',
        })),
      },
    }));
    api.on('GET', '/tills/current/shift', { json: tillState() });
    const till = await pages.open('/pos/sync', { ...seed, api });
    const { page } = till;
    await page.getByText('1 sync conflict: decision required.').waitFor();
    await page.getByRole('cell', { name: /R-20433/ }).waitFor();
    expect(await page.getByRole('row').count()).toBe(5); // the head and four synced sales
    await shot(page, 'sync-online-conflict');

    const block = page.getByRole('article', { name: 'Amoxicillin 500mg' });
    expect(await block.getByRole('radio', { name: /A pack was on the shelf/ }).isDisabled()).toBe(true);
    await block.getByRole('radio', { name: /Only one pack existed/ }).check();
    await block.getByRole('button', { name: 'Resolve' }).click();
    await page
      .getByRole('status')
      .filter({ hasText: 'Conflict resolved · refund recorded; contact the customer' })
      .waitFor();
    await page.getByText('No sync conflicts.').waitFor();
    expect(resolved).toEqual([{ id: 'c1', body: { resolution: 'refund_customer' } }]);

    await page.getByRole('button', { name: 'Sync Now' }).click();
    await page.getByText(/^Back online · 1 sale synced \d\d:\d\d$/).waitFor();
    expect(await page.getByRole('button', { name: 'Sync Now' }).count()).toBe(0);
    await shot(page, 'sync-online-resolved');
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('offline shows the synced sales, newest first, and syncs by itself once online', async () => {
    api.on('POST', '/sync', (seen) => ({
      json: {
        results: (seen.body as { ops: { clientOpId: string }[] }).ops.map((op) => ({
          clientOpId: op.clientOpId,
          status: 'clash',
        })),
      },
    }));
    standInClashes(api, []);
    // the till of the session's branch, where the frame syncs by itself while online
    const till = await pages.open('/pos/sync', {
      ...seed,
      localStorage: { ...seed.localStorage, 'quillon.device': deviceRecordText() },
      offline: true,
      api,
    });
    const { page } = till;
    await page.getByText('Offline · sales are saved on this till').waitFor();
    await page.getByRole('cell', { name: /R-20431/ }).waitFor();
    await page.getByText('Sync conflicts show once the till is back online.').waitFor();
    expect(await page.getByRole('button', { name: 'Sync Now' }).count()).toBe(0);
    expect(await page.getByRole('row').nth(1).textContent()).toContain('Refused · This pack was withdrawn.');
    await shot(page, 'sync-offline');
    expect(api.seen.filter((s) => s.path.startsWith('/sync'))).toEqual([]);

    await till.setOnline(true);
    await page.getByText(/^Back online · 1 sale synced \d\d:\d\d$/).waitFor();
    expect(api.seen.filter((s) => s.path === '/sync')).toHaveLength(1);
    await page.getByRole('cell', { name: /IK-T2-0005/ }).waitFor();
    expect(await page.getByRole('row').nth(1).textContent()).toContain('Sync conflict');
    expect(till.violations).toEqual([]);
    await till.close();
  });
});
