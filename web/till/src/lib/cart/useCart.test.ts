import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Cart, CartItem, CartLine, CartPrescription } from './cart';

const load = async () => ({ ...(await import('./useCart')), ...(await import('./totals')) });
const KEY = 'qln.cart.b1';
const stored = (): Cart | null => {
  const text = localStorage.getItem(KEY);
  return text === null ? null : (JSON.parse(text) as Cart);
};

const item = (packId: string, unitPriceKobo = 500): CartItem => ({
  productId: `prod-${packId}`,
  packId,
  name: `Product ${packId}`,
  packName: 'Box',
  packUnits: 10,
  unitPriceKobo,
  department: 'medicines',
});
const line = (key: string, extra: Partial<CartLine> = {}): CartLine => ({ ...item('p1'), key, qty: 1, ...extra });
const rx = (prescriptionId: string, patientId: string, number: string, totalKobo = 1000): CartPrescription => ({
  prescriptionId,
  number: `RX-${prescriptionId}`,
  patient: { id: patientId, number, name: `Patient ${number}` },
  lines: [
    {
      lineId: 'l1',
      name: 'Amoxicillin',
      packName: 'Box',
      packUnits: 21,
      batchNumber: 'B1',
      packs: 2,
      unitPriceKobo: 500,
      totalKobo,
    },
  ],
  totalKobo,
  signOff: { by: { name: 'Pharm. Bisi' }, at: '2026-12-16T09:00:00.000Z' },
});
const approved = { kind: 'percent', value: 10, approvalToken: 'tok', approvedBy: 'Mgr Ada' };
const hold = {
  id: 'H1',
  number: 'HLD-1',
  fromBranchName: 'Ikeja',
  batches: [{ batchId: 'b', locationId: 'l', packs: 1 }],
};

afterEach(() => vi.restoreAllMocks());

describe('cart operations', () => {
  it('merges a second add of the same pack, and appends once a batch was chosen by hand', async () => {
    const { cartStore } = await load();
    cartStore.add('b1', item('p1'));
    cartStore.add('b1', item('p1'));
    const [first] = cartStore.get('b1').lines;
    expect(cartStore.get('b1').lines).toMatchObject([{ packId: 'p1', qty: 2 }]);
    expect(first.key).toMatch(/^p1-\d+$/);
    cartStore.update('b1', first.key, {
      batch: { batchId: 'bt', batchNumber: 'X', expiresOn: '2027-01-01', locationId: 'l', reason: 'short dated first' },
    });
    cartStore.add('b1', item('p1'));
    const lines = cartStore.get('b1').lines;
    expect(lines.map((l) => l.qty)).toEqual([2, 1]);
    expect(new Set(lines.map((l) => l.key)).size).toBe(2);
  });

  it('raises the quantity of a not-in-stock line, which counts in no total', async () => {
    const { cartStore, cartSubtotal, itemCount, unitCount, hasSaleItems } = await load();
    cartStore.set('b1', { lines: [line('p1-1', { unavailable: true, elsewhere: '5 at Lekki' })] });
    cartStore.add('b1', item('p1'));
    const cart = cartStore.get('b1');
    expect(cart.lines).toMatchObject([{ key: 'p1-1', qty: 2, unavailable: true }]);
    expect([cartSubtotal(cart), itemCount(cart), unitCount(cart), hasSaleItems(cart)]).toEqual([0, 0, 0, false]);
  });

  it('adds a held item once, under its hold key; restores a line only when its key is new', async () => {
    const { cartStore } = await load();
    const held = { ...item('p2'), qty: 3, hold };
    cartStore.addHold('b1', held);
    cartStore.addHold('b1', held);
    cartStore.restore('b1', line('p1-7'));
    cartStore.restore('b1', line('p1-7', { qty: 9 }));
    expect(cartStore.get('b1').lines.map((l) => [l.key, l.qty])).toEqual([
      ['hold-H1', 3],
      ['p1-7', 1],
    ]);
  });

  const withLine = (cart: Partial<Cart> = {}): Cart => ({
    lines: [line('k1'), { ...line('hold-H0'), hold: { ...hold, id: 'H0' } }],
    discount: approved,
    ...cart,
  });
  it.each([
    ['add', (s: Ops) => s.add('b1', item('p9')), false],
    ['update', (s: Ops) => s.update('b1', 'k1', { qty: 4 }), false],
    ['addHold', (s: Ops) => s.addHold('b1', { ...item('p2'), qty: 1, hold }), false],
    ['remove', (s: Ops) => s.remove('b1', 'k1'), false],
    ['set', (s: Ops) => s.set('b1', (c) => ({ ...c, patient: { id: 'P1', name: 'Ngozi' } })), true],
    ['restore', (s: Ops) => s.restore('b1', line('k2')), true],
    ['addRx', (s: Ops) => s.addRx('b1', rx('r1', 'pt1', 'P1')), true],
    ['removeRx', (s: Ops) => s.removeRx('b1', 'r1'), true],
    [
      'addHold of a held item already there',
      (s: Ops) => s.addHold('b1', { ...item('p2'), qty: 1, hold: { ...hold, id: 'H0' } }),
      false,
    ],
  ])('%s', async (_name, run, kept) => {
    const { cartStore } = await load();
    cartStore.set('b1', withLine());
    run(cartStore);
    expect(cartStore.get('b1').discount).toEqual(kept ? approved : { kind: 'percent', value: 10 });
  });

  it('drops the stored cart with its last line; after a page load the discount is gone', async () => {
    const first = await load();
    first.cartStore.set('b1', { lines: [line('k1')], discount: approved });
    expect(stored()).toMatchObject({ discount: approved });
    first.cartStore.remove('b1', 'k1');
    expect(first.cartStore.get('b1')).toEqual({ lines: [], discount: { kind: 'percent', value: 10 } });
    expect(stored()).toBeNull();
    vi.resetModules();
    const second = await load();
    expect(second.cartStore.get('b1')).toEqual({ lines: [] });
  });

  it.each([
    ['a patient', { lines: [], patient: { id: 'P1', name: 'Ngozi' } }, true],
    ['a prescription', { lines: [], prescriptions: [rx('r1', 'pt1', 'P1')] }, true],
    ['only collections', { lines: [], collects: [{ id: 't1', number: 'TO-1' }] }, false],
    ['only a discount', { lines: [], discount: { kind: 'amount', value: 100 } }, false],
  ])('with %s the cart is kept: %s', async (_name, cart, kept) => {
    const { cartStore } = await load();
    cartStore.set('b1', cart as Cart);
    expect(stored() !== null).toBe(kept);
  });

  it('refuses a prescription for another patient and keeps the patient when the last one goes', async () => {
    const { cartStore } = await load();
    expect(cartStore.addRx('b1', rx('r1', 'pt1', 'P1'))).toBe(true);
    expect(cartStore.get('b1').patient).toEqual({ id: 'P1', name: 'Patient P1' });
    const before = cartStore.get('b1');
    expect(cartStore.addRx('b1', rx('r2', 'pt2', 'P2'))).toBe(false);
    expect(cartStore.get('b1')).toBe(before);
    expect(cartStore.addRx('b1', rx('r1', 'pt1', 'P1', 4000))).toBe(true);
    expect(cartStore.get('b1').prescriptions?.map((p) => [p.prescriptionId, p.totalKobo])).toEqual([['r1', 4000]]);
    cartStore.removeRx('b1', 'r1');
    expect(cartStore.get('b1')).toMatchObject({ prescriptions: [], patient: { id: 'P1' } });
  });

  it('refuses a prescription whose patient number differs from the cart patient', async () => {
    const { cartStore } = await load();
    cartStore.set('b1', { lines: [], patient: { id: 'P7', name: 'Emeka' } });
    expect(cartStore.addRx('b1', rx('r1', 'pt1', 'P1'))).toBe(false);
    expect(cartStore.get('b1').prescriptions).toBeUndefined();
  });

  it('clear empties everything', async () => {
    const { cartStore } = await load();
    cartStore.set('b1', withLine({ patient: { id: 'P1', name: 'N' }, collects: [{ id: 't', number: 'TO-1' }] }));
    cartStore.clear('b1');
    expect(cartStore.get('b1')).toEqual({ lines: [] });
    expect(stored()).toBeNull();
  });
});

type Ops = Awaited<ReturnType<typeof load>>['cartStore'];

describe('payment attempts', () => {
  it('keeps one attempt with the cart in its stored write until the cart changes', async () => {
    const { cartStore } = await load();
    cartStore.add('b1', item('p1'));
    const attempt = cartStore.beginAttempt('b1');
    expect(attempt).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(stored()?.attemptId).toBe(attempt);
    expect(cartStore.beginAttempt('b1')).toBe(attempt);
    cartStore.clearAttempt('b1', 'another attempt');
    expect(stored()?.lines).toHaveLength(1);
    cartStore.clearAttempt('b1', attempt);
    expect(stored()).toBeNull();
  });

  it.each<[string, (store: Awaited<ReturnType<typeof load>>['cartStore']) => void]>([
    ['add', (s) => s.add('b1', item('p2'))],
    ['update', (s) => s.update('b1', s.get('b1').lines[0].key, { qty: 3 })],
    ['remove', (s) => s.remove('b1', s.get('b1').lines[0].key)],
    ['restore', (s) => s.restore('b1', line('other'))],
    ['set', (s) => s.set('b1', (c) => ({ ...c, discount: { kind: 'percent', value: 5 } }))],
    ['addRx', (s) => s.addRx('b1', rx('rx1', 'pt1', 'P-1'))],
    ['addHold', (s) => s.addHold('b1', { ...item('p2'), qty: 1, hold: { ...hold, id: 'H9' } })],
  ])('%s is refused while the attempt stands, and said to the listener; once dropped it applies', async (_op, op) => {
    const { cartStore } = await load();
    cartStore.add('b1', item('p1'));
    cartStore.add('b1', item('p3'));
    const attempt = cartStore.beginAttempt('b1');
    const before = JSON.stringify(cartStore.get('b1'));
    let refused = 0;
    const stop = cartStore.onRefused(() => (refused += 1));
    op(cartStore);
    expect(JSON.stringify(cartStore.get('b1'))).toBe(before);
    expect(stored()?.attemptId).toBe(attempt);
    expect(refused).toBe(1);

    cartStore.dropAttempt('b1', 'another attempt');
    expect(cartStore.get('b1').attemptId).toBe(attempt);
    cartStore.dropAttempt('b1', attempt);
    op(cartStore);
    stop();
    expect(JSON.stringify(cartStore.get('b1'))).not.toBe(before);
    expect(cartStore.get('b1').attemptId).toBeUndefined();
    expect(refused).toBe(1);
    cartStore.clearAttempt('b1', attempt);
    expect(cartStore.get('b1').lines.length).toBeGreaterThan(0);
    expect(cartStore.beginAttempt('b1')).not.toBe(attempt);
  });

  it('clears a cart whose attempt stands: the cashier’s way out', async () => {
    const { cartStore } = await load();
    cartStore.add('b1', item('p1'));
    cartStore.beginAttempt('b1');
    cartStore.clear('b1');
    expect(cartStore.get('b1')).toEqual({ lines: [] });
    expect(stored()).toBeNull();
  });
});

describe('reading and writing local storage', () => {
  it('reads storage once per page load, then answers from memory; branches are apart', async () => {
    localStorage.setItem(KEY, JSON.stringify({ lines: [line('k1')] }));
    const { cartStore } = await load();
    expect(cartStore.get('b1').lines).toHaveLength(1);
    localStorage.setItem(KEY, JSON.stringify({ lines: [] }));
    expect(cartStore.get('b1').lines).toHaveLength(1);
    expect(cartStore.get('b2')).toEqual({ lines: [] });
  });

  const good = line('good', { qty: 2 });
  const full = {
    lines: [
      good,
      line('held', { hold }),
      line('chosen', {
        batch: { batchId: 'b', batchNumber: 'B1', expiresOn: '2027-01-31', locationId: 'l', reason: 'asked' },
      }),
    ],
    patient: { id: 'P-1', name: 'Ada' },
    prescriptions: [rx('r2', 'a', 'P-1')],
    discount: approved,
    collects: [{ id: 't1', number: 'TO-1' }],
  };
  it('reads back a sound cart whole, ignoring members it does not have', async () => {
    localStorage.setItem(KEY, JSON.stringify({ ...full, lines: full.lines.map((l) => ({ ...l, note: 'x' })), v: 2 }));
    const { cartStore } = await load();
    expect(cartStore.get('b1').lines.map((l) => l.key)).toEqual(['good', 'held', 'chosen']);
    expect(cartStore.get('b1').discount).toEqual(approved);
  });

  const withLine = (changes: Record<string, unknown>) =>
    JSON.stringify({ ...full, lines: [good, { ...good, key: 'x', ...changes }] });
  it.each([
    ['text that does not parse', '{"lines": ['],
    ['JSON null', 'null'],
    ['an array', '[1,2]'],
    ['lines that are not an array', '{"lines": {"0": {}}}'],
    ['a line without packId', withLine({ packId: undefined })],
    ['qty 0', withLine({ qty: 0 })],
    ['a negative qty', withLine({ qty: -2 })],
    ['a fractional qty', withLine({ qty: 1.5 })],
    ['a text price', withLine({ unitPriceKobo: '5' })],
    ['a line that is not an object', JSON.stringify({ lines: [good, null] })],
    ['a key used twice', JSON.stringify({ lines: [good, { ...good, qty: 9 }] })],
    ['a batch that is text', withLine({ batch: 'B1' })],
    [
      'a batch without its reason',
      withLine({ batch: { batchId: 'b', batchNumber: 'B1', expiresOn: '2027-01-31', locationId: 'l' } }),
    ],
    ['a hold whose batches are not a list', withLine({ hold: { ...hold, batches: {} } })],
    [
      'a hold batch of 0 packs',
      withLine({ hold: { ...hold, batches: [{ batchId: 'b', locationId: 'l', packs: 0 }] } }),
    ],
    ['an elsewhere that is a number', withLine({ elsewhere: 3 })],
    ['a schedule of another word', withLine({ schedule: 'rx' })],
    ['an optional member that is null', withLine({ schedule: null })],
    ['a damaged patient', JSON.stringify({ ...full, patient: { id: 3 } })],
    ['a discount value that is text', JSON.stringify({ ...full, discount: { kind: 'percent', value: 'ten' } })],
    [
      'a prescription without its sign-off',
      JSON.stringify({ ...full, prescriptions: [{ ...rx('r1', 'a', 'P-1'), signOff: undefined }] }),
    ],
    [
      'a prescription line with text packs',
      JSON.stringify({
        ...full,
        prescriptions: [{ ...rx('r1', 'a', 'P-1'), lines: [{ ...rx('r1', 'a', 'P-1').lines[0], packs: '2' }] }],
      }),
    ],
    ['a collection without its number', JSON.stringify({ ...full, collects: [{ id: 't1' }] })],
  ])('%s: refuses the whole cart, the counter opens empty', async (_name, text) => {
    localStorage.setItem(KEY, text);
    const { cartStore, cartSubtotal } = await load();
    const cart = cartStore.get('b1');
    expect(cart).toEqual({ lines: [] });
    expect(cartSubtotal(cart)).toBe(0);
  });

  it('carries on in memory when storage throws', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    const { cartStore } = await load();
    expect(cartStore.get('b1')).toEqual({ lines: [] });
    cartStore.add('b1', item('p1'));
    expect(cartStore.get('b1').lines).toHaveLength(1);
  });
});

describe('useCart', () => {
  it('re-renders every user of the branch cart on each change', async () => {
    const { useCart, cartStore } = await load();
    const seen: number[][] = [[], []];
    let ops: ReturnType<typeof useCart> | undefined;
    function Probe({ at }: { at: number }) {
      const cart = useCart('b1');
      if (at === 0) ops = cart;
      seen[at].push(cart.cart.lines.length);
      return null;
    }
    (globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;
    const root = createRoot(document.createElement('div'));
    await act(async () =>
      root.render([createElement(Probe, { at: 0, key: 0 }), createElement(Probe, { at: 1, key: 1 })]),
    );
    await act(async () => ops?.add(item('p1')));
    await act(async () => cartStore.add('b1', item('p2')));
    await act(async () => cartStore.add('b2', item('p3')));
    expect(seen).toEqual([
      [0, 1, 2],
      [0, 1, 2],
    ]);
    await act(async () => root.unmount());
  });
});
