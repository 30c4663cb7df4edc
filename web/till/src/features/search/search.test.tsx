import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pack, priceListProduct, tillState } from '../../../test/priceLists';
import { makeSession } from '../../../test/sessions';
import { standInApiForSuite } from '../../../test/standInApi';
import type { PriceListProduct, Session } from '../../lib/offline/records';

const server = standInApiForSuite();
// The checks wait on what the page shows; a loaded machine is slow to show it.
configure({ asyncUtilTimeout: 20_000 });
afterEach(cleanup);

const product = (id: string, fields: Partial<PriceListProduct> = {}) => ({
  ...priceListProduct(id, { strength: '10mg', packs: [pack(`${id}-box`, '05012345678900', 10, 'Box', 70_000)] }),
  availableUnits: 0,
  ...fields,
});

// The page's providers around `children`, with `session` signed in.
async function withProviders(
  children: ReactNode,
  session: Session | null = makeSession(),
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } }),
) {
  const { AuthProvider, sessionStore } = await import('../../lib/session');
  if (session) sessionStore.set({ session, locked: false, keep: false });
  return (
    <QueryClientProvider client={client}>
      <AuthProvider>{children}</AuthProvider>
    </QueryClientProvider>
  );
}

async function renderSearch(props: Record<string, unknown> = {}) {
  const { ProductSearch } = await import('./ProductSearch');
  const onPick = vi.fn();
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(await withProviders(<ProductSearch branchId="b1" onPick={onPick} {...props} />, makeSession(), client));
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

describe('ProductSearch offline', () => {
  it('searches the price list of the session’s branch when no branch is given', async () => {
    vi.stubEnv('VITE_QLN_API_URL', 'http://127.0.0.1:1');
    const { tillStore } = await import('../../lib/desktop/tillStore');
    await tillStore.set('cache', 'prices:b-ikeja', { asOf: 'now', products: [product('Cetirizine')] });
    const { ProductSearch } = await import('./ProductSearch');
    render(await withProviders(<ProductSearch onPick={() => {}} />));
    const field = screen.getByRole('combobox', { name: 'Search or scan a product' });
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: 'ceti' } });
    expect((await screen.findByRole('option')).textContent).toContain('Cetirizine 10mg');
  });
});

describe('TillStatusChip', () => {
  it('says a branch that is not live yet', async () => {
    server.on('GET', '/tills/current/shift', { json: {} });
    const { TillStatusChip } = await import('./TillStatusChip');
    const session = makeSession();
    render(await withProviders(<TillStatusChip />, { ...session, branch: { ...session.branch!, live: false } }));
    expect(screen.getByText('Branch not live yet')).toBeTruthy();
  });

  it.each([
    [
      'an open shift',
      { json: tillState({ floatCountedKobo: 1_500_000 }) },
      /^Till 2 · shift opened \d\d:30 by Ada Obi · float ₦15,000$/,
      true,
    ],
    [
      'a shift left open',
      { json: tillState({ openedAt: '2026-12-15T07:30:00.000Z', leftOpen: true, floatCountedKobo: 1_500_000 }) },
      /^Till 2 · opened Tue 15 Dec, \d\d:30 · left open by Ada Obi · float ₦15,000$/,
      false,
    ],
    ['no shift', { json: tillState(null) }, /^Till 2 · no shift open · float ₦20,000$/, false],
    [
      'a refusal',
      { status: 403, json: { code: 'device_not_registered', message: 'No' } },
      /^This device isn’t a registered till$/,
      false,
    ],
  ])('%s', async (_name, reply, text, on) => {
    server.on('GET', '/tills/current/shift', reply);
    const { TillStatusChip } = await import('./TillStatusChip');
    const { container } = render(await withProviders(<TillStatusChip />));
    await screen.findByText(text);
    expect(container.querySelector('.till-chip-dot-on') !== null).toBe(on);
  });
});

describe('duty notices', () => {
  async function renderDuty(duty: { show: boolean; canSignOn: boolean }, onSwitchUser?: () => void) {
    const { DutyLine, DutyLock } = await import('./NoPharmacistNotices');
    const { DutyContext } = await import('../../components/layouts/duty');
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
