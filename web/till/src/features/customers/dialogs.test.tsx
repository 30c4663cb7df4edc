import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { findToast, renderWithProviders, toastTexts } from '../../../test/providers';
import { standInApiForSuite } from '../../../test/standInApi';
import type { Cart } from '../../lib/cart';
import { counterLine, heldLine, heldSale, prescription as rx } from '../../../test/customerRecords';

const server = standInApiForSuite();
afterEach(cleanup);

const line = counterLine();

async function mount(make: (m: typeof import('./index')) => ReactNode, cart: Cart = { lines: [] }) {
  const features = await import('./index');
  const { cartStore } = await import('../../lib/cart');
  cartStore.set('b9', cart);
  await renderWithProviders(make(features));
  return { cartStore };
}

describe('the customer dialog', () => {
  it('searches from two characters and sets or removes the patient', async () => {
    server.on('GET', '/patients', {
      json: {
        items: [{ id: 'rec-1', number: 'P-0042', name: 'Chidi Eze', age: 34, sex: 'M', phoneMasked: '0803•••4411' }],
      },
    });
    const onClose = vi.fn();
    const { cartStore } = await mount((f) => <f.CustomerDialog open onClose={onClose} branchId="b9" />, {
      lines: [line],
    });
    const field = screen.getByLabelText('Search patients');
    expect(field.getAttribute('placeholder')).toBe('Name, patient ID or phone');
    fireEvent.change(field, { target: { value: 'C' } });
    screen.getByText('Enter at least 2 characters. Confirm the customer’s date of birth.');
    fireEvent.change(field, { target: { value: 'Ch' } });
    const match = await screen.findByRole('button', { name: /Chidi Eze/ });
    expect(match.textContent).toBe('CEChidi EzeP-0042 · 34 · M · 0803•••4411');
    fireEvent.click(match);
    expect(cartStore.get('b9').patient).toEqual({ id: 'P-0042', name: 'Chidi Eze' });
    expect(server.seen[0].url).toBe('/patients?tab=all&search=Ch&page=1&pageSize=8');
    fireEvent.click(screen.getByRole('button', { name: 'Walk-in Customer' }));
    expect(cartStore.get('b9').patient).toBeUndefined();
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('offline shows its placeholder for any search and never a match; walk-in still works', async () => {
    vi.stubEnv('VITE_QLN_API_URL', 'http://127.0.0.1:9');
    const { cartStore } = await mount((f) => <f.CustomerDialog open onClose={() => {}} branchId="b9" />, {
      lines: [],
      patient: { id: 'P-1', name: 'Ada' },
    });
    fireEvent.change(screen.getByLabelText('Search patients'), { target: { value: 'Ada' } });
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(document.querySelector('[aria-busy="true"]')).not.toBeNull();
    expect(screen.queryByRole('list', { name: 'Patients' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Walk-in Customer' }));
    expect(cartStore.get('b9')).toEqual({ lines: [] });
  });
});

describe('held sales', () => {
  const held = { ...heldSale, items: 2, totalKobo: 100000 };

  it('will not resume while the cart has sale items, and resumes into an empty cart', async () => {
    server.on('GET', '/held-sales', { json: [held] });
    server.on('POST', '/held-sales/h1/resume', {
      json: { cart: { lines: [heldLine], discount: { kind: 'percent', value: 5 } } },
    });
    const { cartStore } = await mount((f) => <f.HeldSales branchId="b9" />, { lines: [line] });
    fireEvent.click(await screen.findByRole('button', { name: 'Held Sales 1' }));
    screen.getByText('Finish, hold or clear the sale on the till before resuming another.');
    expect((screen.getByRole('button', { name: 'Resume Sale' }) as HTMLButtonElement).disabled).toBe(true);
    act(() => cartStore.clear('b9'));
    fireEvent.click(screen.getByRole('button', { name: 'Resume Sale' }));
    await waitFor(() => expect(cartStore.get('b9').lines).toHaveLength(1));
    expect(cartStore.get('b9')).toMatchObject({
      discount: { kind: 'percent', value: 5 },
      patient: { id: 'P-0042', name: 'Chidi Eze' },
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastTexts()).toEqual([]);
  });

  it('says when a held sale was not cleared, and refreshes the list', async () => {
    server.on('GET', '/held-sales', { json: [held] });
    server.on('POST', '/held-sales/h1/discard', {
      status: 409,
      json: { code: 'resumed', message: 'Another till resumed it.' },
    });
    await mount((f) => <f.HeldSales branchId="b9" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Held Sales 1' }));
    const lists = () => server.seen.filter((s) => s.path === '/held-sales').length;
    const before = lists();
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    await findToast('Sale not cleared · Another till resumed it.');
    await waitFor(() => expect(lists()).toBeGreaterThan(before));
  });

  it('holds the sale and clears the cart', async () => {
    server.on('POST', '/held-sales', { status: 201, json: { id: 'h2' } });
    const cart = { lines: [line], patient: { id: 'P-7', name: 'Ada' } };
    const { cartStore } = await mount(
      (f) => (
        <>
          <f.HoldSaleButton branchId="b9" />
          <f.HoldReasons branchId="b9" />
        </>
      ),
      cart,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Hold Sale' }));
    await findToast('Sale held · any till here can resume it from Held Sales');
    expect(cartStore.get('b9')).toEqual({ lines: [] });
    expect(server.seen.find((s) => s.method === 'POST')?.body).toEqual({
      cart: {
        lines: [
          {
            productId: 'p1',
            packId: 'pk1',
            name: 'Paracetamol 500mg tablet',
            packName: 'Box',
            packUnits: 16,
            unitPriceKobo: 50000,
            qty: 2,
          },
        ],
      },
      patientId: 'P-7',
    });
  });
});

describe('prescriptions to pay', () => {
  it('adds one patient’s prescription and refuses another patient’s', async () => {
    server.on('GET', '/counter-sales/prescriptions', { json: [rx('1', 'Ada'), rx('2', 'Bayo')] });
    const { cartStore } = await mount((f) => <f.PrescriptionsToPay branchId="b9" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Prescriptions to Pay 2' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Add to Sale' })[0]);
    expect(cartStore.get('b9').patient).toEqual({ id: 'P-Ada', name: 'Ada' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Prescriptions to Pay 1' }));
    screen.getByText('RX-1 · ₦1,200');
    fireEvent.click(screen.getByRole('button', { name: 'Add to Sale' }));
    await findToast('RX-2 is for Bayo · another patient’s prescription is paid in a separate sale');
    expect(cartStore.get('b9').prescriptions).toHaveLength(1);
  });
});
