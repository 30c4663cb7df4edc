import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';
import { findToast, renderWithProviders } from '../../../test/providers';
import { makeSession } from '../../../test/sessions';
import { standInApiForSuite, standInClashes, type StandInClash } from '../../../test/standInApi';
import type { QueuedSale } from '../../lib/offline/queueRecords';
import { clockTime } from '../../utils/format/timeText';

const server = standInApiForSuite();
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const synced = (n: number, result: QueuedSale['result']): QueuedSale => ({
  actingUserId: 'A',
  branchId: 'b9',
  sale: { lines: [], payments: [] },
  summary: {
    lines: [
      { name: 'Paracetamol', qty: 2, lineTotalKobo: 100000 },
      { name: 'Vitamin C', qty: 1, lineTotalKobo: 35000 },
    ],
    totalKobo: 135000,
  },
  clientOpId: `op-${n}`,
  offlineNumber: `IK-T2-000${n}`,
  clientAt: `2026-12-16T08:0${n}:00.000Z`,
  result,
  syncedAt: '2026-12-16T10:00:00.000Z',
});
const sales = [
  synced(1, { clientOpId: 'op-1', status: 'applied', receiptNumber: 'R-1001', saleId: 's1' }),
  synced(2, { clientOpId: 'op-2', status: 'clash', receiptNumber: 'R-1002', saleId: 's2' }),
  synced(3, { clientOpId: 'op-3', status: 'rejected', error: { message: 'Pack withdrawn' } }),
];
const clash: StandInClash = {
  id: 'c1',
  productName: 'Amoxicillin 500mg',
  stockBefore: 1,
  stockAfter: -1,
  saleIds: ['s2', 's-elsewhere'],
};

async function open(permissions: string[]) {
  installFakeShell({ queue: Object.fromEntries(sales.map((s) => [s.clientOpId, s])) });
  const { SyncClashes } = await import('./index');
  await renderWithProviders(<SyncClashes />, makeSession({ permissions }));
}

describe('the sync page', () => {
  it('lists synced sales newest first and resolves a conflict', async () => {
    const { resolved } = standInClashes(server, [clash]);
    await open(['refund']);
    const rows = await screen.findAllByRole('row');
    expect(rows.slice(1).map((r) => r.textContent)).toEqual([
      `IK-T2-0003${clockTime(sales[2].clientAt)}3₦1,350Refused · Pack withdrawn`,
      `R-1002IK-T2-0002${clockTime(sales[1].clientAt)}3₦1,350Sync conflict`,
      `R-1001IK-T2-0001${clockTime(sales[0].clientAt)}3₦1,350Synced`,
    ]);
    await screen.findByText('1 sync conflict: decision required.');
    const block = screen.getByRole('article', { name: 'Amoxicillin 500mg' });
    within(block).getByText(`Sold on this till (IK-T2-0002, ${clockTime(sales[1].clientAt)})`);
    expect(within(block).getByText('Sales involved').nextSibling?.textContent).toBe('2');
    const group = within(block).getByRole('radiogroup', { name: 'Outcome for Amoxicillin 500mg' });
    const [found, refund] = within(group).getAllByRole('radio') as HTMLInputElement[];
    expect(found.disabled).toBe(true);
    within(group).getByText('Recorded as found stock; a count is required later · manager required');
    const resolve = within(block).getByRole('button', { name: 'Resolve' }) as HTMLButtonElement;
    expect(resolve.disabled).toBe(true);
    fireEvent.click(refund);
    fireEvent.click(resolve);
    await screen.findByText('No sync conflicts.');
    expect(resolved).toEqual([{ id: 'c1', body: { resolution: 'refund_customer' } }]);
    await findToast('Conflict resolved · refund recorded; contact the customer');
    expect(screen.queryByText(/decision required/)).toBeNull();
  });

  it('keeps the choice when a resolution fails and says why', async () => {
    standInClashes(server, [clash], {
      status: 403,
      json: { code: 'forbidden', message: 'Only a manager can record found stock.' },
    });
    await open(['approve_count', 'refund']);
    const block = await screen.findByRole('article', { name: 'Amoxicillin 500mg' });
    const [found] = within(block).getAllByRole('radio') as HTMLInputElement[];
    fireEvent.click(found);
    fireEvent.click(within(block).getByRole('button', { name: 'Resolve' }));
    await findToast('Conflict not resolved · Only a manager can record found stock.');
    expect(found.checked).toBe(true);
    expect((within(block).getByRole('button', { name: 'Resolve' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('offline shows the synced sales and asks for no conflicts', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    standInClashes(server, [clash]);
    await open([]);
    await screen.findByText('R-1001');
    screen.getByText('Offline · sales are saved on this till');
    screen.getByText('Sync conflicts show once the till is back online.');
    expect(screen.queryByRole('button', { name: 'Sync Now' })).toBeNull();
    expect(server.seen).toHaveLength(0);
  });
});
