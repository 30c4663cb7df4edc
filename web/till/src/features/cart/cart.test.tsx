import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { standInApiForSuite } from '../../../test/standInApi';

const server = standInApiForSuite();
afterEach(cleanup);

const product = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  genericName: id,
  strength: '10mg',
  brand: null,
  status: 'active',
  schedule: 'otc',
  form: 'Tablet',
  department: 'medicines',
  packs: [
    { id: `${id}-box`, gtin: '05012345678900', units: 10, name: 'Box', canSell: true, price: { priceKobo: 70_000 } },
  ],
  stock: [],
  availableUnits: 0,
  ...fields,
});

function withQueries(children: ReactNode, client = new QueryClient({ defaultOptions: { queries: { retry: false } } })) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

async function renderSearch(props: Record<string, unknown> = {}) {
  const { ProductSearch } = await import('./ProductSearch');
  const onPick = vi.fn();
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(withQueries(<ProductSearch branchId="b1" onPick={onPick} {...props} />, client));
  const field = screen.getByRole('combobox');
  const enter = (text: string) => {
    fireEvent.change(field, { target: { value: text } });
    fireEvent.keyDown(field, { key: 'Enter' });
  };
  return { onPick, field, enter, client };
}

describe('ProductSearch online', () => {
  it('lists the server’s answer and picks the active row with Enter', async () => {
    server.on('GET', '/products', { json: [product('Cetirizine'), product('Cetirizine syrup')] });
    const { onPick, field } = await renderSearch();
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: ' ceti ' } });
    await screen.findByText('Cetirizine syrup 10mg');
    const asked = server.seen.find((s) => s.path === '/products')!;
    expect(Object.fromEntries(asked.query)).toEqual({ search: 'ceti', branchId: 'b1', limit: '10' });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onPick).toHaveBeenCalledWith(expect.objectContaining({ id: 'Cetirizine syrup' }), 'search');
    expect((field as HTMLInputElement).value).toBe('');
  });

  it('keeps the list closed when the search fails for another reason than the connection', async () => {
    server.on('GET', '/products', { status: 500, json: { code: 'server', message: 'down' } });
    const { field, client } = await renderSearch();
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: 'ceti' } });
    await waitFor(() => expect(client.getQueryState(['product-search', 'ceti', 'b1'])?.status).toBe('error'));
    expect(field.getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByText(/No product matches/)).toBeNull();
  });

  it.each([
    ['one answer picks it as a scan', [product('Cetirizine')], false, 'pick'],
    ['two answers show the note', [product('A'), product('B')], false, 'note'],
    ['no answer without a handler shows the note', [], false, 'note'],
    ['no answer with a handler hands it the GTIN', [], true, 'unknown'],
  ])('a barcode: %s', async (_name, answer, withHandler, outcome) => {
    server.on('GET', '/products', { json: answer });
    const onUnknownBarcode = vi.fn();
    const { onPick, field, enter } = await renderSearch(withHandler ? { onUnknownBarcode } : {});
    enter(']C10105012345678900\u001d10ABC');
    await waitFor(() => expect(server.seen.some((s) => s.query.get('limit') === '2')).toBe(true));
    const asked = server.seen.find((s) => s.query.get('limit') === '2')!;
    expect(asked.query.get('search')).toBe('5012345678900');
    const note = 'No product has the barcode 05012345678900. Search by name, or add the product.';
    if (outcome === 'pick') {
      await waitFor(() => expect(onPick).toHaveBeenCalledWith(expect.objectContaining({ id: 'Cetirizine' }), 'scan'));
    } else if (outcome === 'note') {
      await screen.findByText(note);
      fireEvent.change(field, { target: { value: 'x' } });
      expect(screen.queryByText(note)).toBeNull();
    } else {
      await waitFor(() => expect(onUnknownBarcode).toHaveBeenCalledWith('05012345678900'));
      expect((field as HTMLInputElement).value).toBe('');
    }
  });

  it('treats a refused barcode lookup as no answer', async () => {
    server.on('GET', '/products', { status: 403, json: { code: 'forbidden', message: 'No' } });
    const onUnknownBarcode = vi.fn();
    const { enter } = await renderSearch({ onUnknownBarcode });
    enter('12345678');
    await waitFor(() => expect(onUnknownBarcode).toHaveBeenCalledWith('00000012345678'));
  });

  it.each([
    ['sh-ab12-7', 'SH-AB12-7'],
    ['To-0042', 'TO-0042'],
  ])('hands the reference %s on as %s', async (typed, reference) => {
    const onReference = vi.fn();
    const { enter, field } = await renderSearch({ onReference });
    enter(typed);
    expect(onReference).toHaveBeenCalledWith(reference);
    expect((field as HTMLInputElement).value).toBe('');
  });
});

describe('TillStatusChip', () => {
  const state = (shift: Record<string, unknown> | null) => ({
    till: { name: 'Till 2' },
    shift: shift && { openedBy: { id: 'u1', name: 'Ada Obi' }, floatCountedKobo: 1_500_000, ...shift },
    floatKobo: 500_000,
    sharedTills: true,
  });
  it.each([
    [
      'an open shift',
      { json: state({ openedAt: '2026-12-16T07:30:00.000Z', leftOpen: false }) },
      /^Till 2 · shift opened \d\d:30 by Ada Obi · float ₦15,000$/,
      true,
    ],
    [
      'a shift left open',
      { json: state({ openedAt: '2026-12-15T07:30:00.000Z', leftOpen: true }) },
      /^Till 2 · opened Tue 15 Dec, \d\d:30 · left open by Ada Obi · float ₦15,000$/,
      false,
    ],
    ['no shift', { json: state(null) }, /^Till 2 · no shift open · float ₦5,000$/, false],
    [
      'a refusal',
      { status: 403, json: { code: 'device_not_registered', message: 'No' } },
      /^This device isn’t a registered till$/,
      false,
    ],
  ])('%s', async (_name, reply, text, on) => {
    server.on('GET', '/tills/current/shift', reply);
    const { TillStatusChip } = await import('./TillStatusChip');
    const { container } = render(withQueries(<TillStatusChip />));
    await screen.findByText(text);
    expect(container.querySelector('.till-chip-dot-on') !== null).toBe(on);
  });
});

describe('duty notices', () => {
  async function renderDuty(duty: { show: boolean; canSignOn: boolean }, onSwitchUser?: () => void) {
    const { DutyLine, DutyLock } = await import('./DutyNotice');
    const { DutyContext } = await import('../../lib/till');
    const signOn = vi.fn();
    render(
      <DutyContext.Provider value={{ ...duty, signOn }}>
        <DutyLine onSwitchUser={onSwitchUser} />
        <DutyLock />
      </DutyContext.Provider>,
    );
    return signOn;
  }

  it('shows nothing while a pharmacist is on duty', async () => {
    await renderDuty({ show: false, canSignOn: true });
    expect(screen.queryByText(/No pharmacist on duty/)).toBeNull();
  });

  it('offers the sign-on to a user who can, and closes the popover when it starts', async () => {
    const signOn = await renderDuty({ show: true, canSignOn: true });
    expect(screen.getByText('No pharmacist on duty', { selector: 'strong' })).toBeTruthy();
    expect(screen.getByText(/Prescription dispensing and controlled-drug movements are locked/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Duty Status' }));
    expect(screen.getByText('Sign on to unlock prescriptions and controlled drugs at this branch.')).toBeTruthy();
    const buttons = screen.getAllByRole('button', { name: 'Sign On as Pharmacist' });
    expect(buttons).toHaveLength(2);
    fireEvent.click(buttons[0]);
    expect(signOn).toHaveBeenCalledOnce();
    expect(screen.queryByText('Sign on to unlock prescriptions and controlled drugs at this branch.')).toBeNull();
  });

  it('tells another user how a pharmacist signs on, with Switch when given', async () => {
    const onSwitchUser = vi.fn();
    await renderDuty({ show: true, canSignOn: false }, onSwitchUser);
    expect(screen.queryByRole('button', { name: 'Sign On as Pharmacist' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Duty Status' }));
    expect(
      screen.getByText('A pharmacist signs on at this till: Switch user, then Sign On as Pharmacist.'),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Switch' }));
    expect(onSwitchUser).toHaveBeenCalledOnce();
  });
});
