import { cleanup, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';
import { renderWithProviders } from '../../../test/providers';
import type { QueuedSale } from '../../lib/offline/queueRecords';

afterEach(cleanup);

const queued: QueuedSale = {
  actingUserId: 'u-ada',
  branchId: 'b-ikeja',
  sale: { lines: [], payments: [{ method: 'cash', amountKobo: 150000, tenderedKobo: 200000 }] },
  summary: { lines: [{ name: 'Paracetamol', qty: 1, lineTotalKobo: 150000 }], totalKobo: 150000 },
  clientOpId: 'op-1',
  offlineNumber: 'IK-T2-0001',
  clientAt: '2026-12-16T13:05:00.000Z',
};

// Every state the receipt page was drawn in, from its first rendering on.
function drawnStates(): string[] {
  const states: string[] = [];
  const note = () => {
    const page = document.querySelector('.receipt-page');
    if (page) states.push(page.getAttribute('aria-busy') === 'true' ? 'placeholder' : (page.textContent ?? ''));
  };
  new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
  return states;
}

describe('the offline receipt route', () => {
  it.each([
    ['a queued sale', 'IK-T2-0001', 'Payment Received'],
    ['a number this till does not have', 'IK-T2-0099', 'Sale not found on this till.'],
  ])('draws %s once, read before its first rendering', async (_name, number, text) => {
    installFakeShell({ queue: { [queued.clientOpId]: queued } });
    const { offlineReceiptLoader, OfflineReceiptPage } = await import('./paymentPages');
    const router = createMemoryRouter(
      [
        {
          path: '/pos/offline-receipt',
          loader: offlineReceiptLoader,
          element: <OfflineReceiptPage />,
          HydrateFallback: () => null,
        },
      ],
      { initialEntries: [`/pos/offline-receipt?n=${number}`] },
    );
    const states = drawnStates();
    await renderWithProviders(<RouterProvider router={router} />);
    await screen.findByText(text);
    expect(states.length).toBeGreaterThan(0);
    expect(states).not.toContain('placeholder');
  });
});
