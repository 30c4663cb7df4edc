import * as v from 'valibot';
import { describe, expect, it } from 'vitest';
import { standInApiForSuite } from '../../../test/standInApi';
import type { Cart } from '../../lib/cart';
import { resumedHeldSale } from '../../lib/records';
import { clockTime } from '../../utils/format/timeText';
import { HOLD_REASONS, heldByText, heldSummary, holdReasons, notInCart, rxLinesText } from './customerTexts';
import { afterHold, expiredBatchesText, heldCartOf, resumedCart, withoutExpiredBatches } from './heldSaleCarts';
import { counterLine as line, heldSale as held, prescription } from '../../../test/customerRecords';

const server = standInApiForSuite();

describe('held sales', () => {
  it.each<[string, Cart, boolean, string[]]>([
    ['an ordinary sale online', { lines: [line()] }, true, []],
    ['an ordinary sale offline', { lines: [line()] }, false, [HOLD_REASONS.offline]],
    [
      'a sale with a prescription',
      { lines: [line()], prescriptions: [prescription('1', 'Ada Obi', true)] },
      true,
      [HOLD_REASONS.prescription],
    ],
    [
      'a sale with a held item, offline',
      { lines: [line({ hold: { id: 'sh1', number: 'SH-IK-1', fromBranchName: 'Lekki', batches: [] } })] },
      false,
      [HOLD_REASONS.heldItem, HOLD_REASONS.offline],
    ],
    [
      'a sale of only lines not in stock here',
      { lines: [line({ unavailable: true }), line({ key: 'x', packId: 'pk2', unavailable: true })] },
      true,
      [HOLD_REASONS.nothingInStock],
    ],
    [
      'a sale with one line in stock beside one that is not',
      { lines: [line(), line({ key: 'x', packId: 'pk2', unavailable: true })] },
      true,
      [],
    ],
  ])('%s: reasons %j', (_n, cart, online, reasons) => {
    expect(holdReasons(cart, online)).toEqual(reasons);
  });

  it('says what a held sale holds', () => {
    expect(heldSummary(held)).toBe('1 item · ₦1,500 · Chidi Eze');
    expect(heldSummary({ ...held, items: 3, patient: undefined })).toBe('3 items · ₦1,500');
    expect(heldByText(held)).toBe(`Held by Ngozi on Till 2 at ${clockTime(held.heldAt)}`);
  });

  it('holds the available lines with a chosen batch and the discount without its approval', () => {
    const batch = {
      batchId: 'bt1',
      batchNumber: 'B1',
      expiresOn: '2027-01-31',
      locationId: 'l1',
      reason: 'Customer asked',
    };
    const cart: Cart = {
      lines: [line({ batch }), line({ key: 'x', packId: 'pk2', unavailable: true })],
      discount: { kind: 'percent', value: 10, approvalToken: 'tok', approvedBy: 'Mgr' },
    };
    expect(heldCartOf(cart)).toEqual({
      lines: [
        {
          productId: 'p1',
          packId: 'pk1',
          name: 'Paracetamol 500mg tablet',
          packName: 'Box',
          packUnits: 16,
          unitPriceKobo: 50000,
          qty: 2,
          batch,
        },
      ],
      discount: { kind: 'percent', value: 10 },
    });
  });

  it('resumes with fresh keys, the patient’s number and no approval on the discount', () => {
    // as the API's edge reads it
    const answer = v.parse(resumedHeldSale, {
      cart: {
        lines: [
          heldCartOf({ lines: [line()] }).lines[0],
          { ...heldCartOf({ lines: [line()] }).lines[0], packId: 'pk9' },
        ],
        discount: { kind: 'amount', value: 5000, approvalToken: 'old' },
      },
    });
    const cart = resumedCart(held, answer, 1700);
    expect(cart.lines.map((l) => l.key)).toEqual(['pk1-1700-0', 'pk9-1700-1']);
    // a line held before it had a department is not tinted
    expect(cart.lines.map((l) => l.department)).toEqual(['', '']);
    expect(cart.discount).toEqual({ kind: 'amount', value: 5000 });
    expect(cart.patient).toEqual({ id: 'P-0042', name: 'Chidi Eze' });
    expect(resumedCart({ ...held, patient: undefined }, { cart: { lines: [] } })).toEqual({ lines: [] });
  });

  const a = line({ key: 'a', qty: 2 });
  const b = line({ key: 'b', packId: 'pk2', qty: 1 });
  const gone = line({ key: 'g', packId: 'pk3', qty: 1, unavailable: true });
  const sent: Cart = {
    lines: [a, b, gone],
    patient: { id: 'P-1', name: 'Ada' },
    discount: { kind: 'percent', value: 5 },
  };
  it.each<[string, Cart, Cart['lines']]>([
    ['nothing changed while the hold was on its way', sent, []],
    [
      'a scan of a new product',
      { ...sent, lines: [...sent.lines, line({ key: 'n', packId: 'pk4', qty: 1 })] },
      [line({ key: 'n', packId: 'pk4', qty: 1 })],
    ],
    ['a scan that raised a held line', { ...sent, lines: [{ ...a, qty: 3 }, b, gone] }, [{ ...a, qty: 1 }]],
    ['a held line removed meanwhile', { ...sent, lines: [a, gone] }, []],
    ['a held line lowered meanwhile', { ...sent, lines: [{ ...a, qty: 1 }, b, gone] }, []],
  ])('after a hold keeps what came since: %s', (_n, now, left) => {
    expect(afterHold(now, sent)).toEqual({ lines: left });
  });

  const batch = (batchNumber: string, expiresOn: string) => ({
    batchId: `b-${batchNumber}`,
    batchNumber,
    expiresOn,
    locationId: 'shelf',
    reason: 'Customer asked for a longer expiry',
  });
  it.each<[string, string, boolean]>([
    ['expired yesterday', '2026-12-16', true],
    ['expires today: still sold today', '2026-12-17', false],
    ['expires later', '2027-06-30', false],
    ['the date that stands for no expiry', '2999-12-31', false],
    ['a date that cannot be read', 'soon', false],
  ])('a resumed line whose chosen batch %s', (_n, expiresOn, dropped) => {
    const chosen = line({ key: 'c', batch: batch('B7', expiresOn) });
    const plain = line({ key: 'p', packId: 'pk2' });
    const { cart, expired } = withoutExpiredBatches(
      { lines: [chosen, plain], discount: { kind: 'percent', value: 5 } },
      '2026-12-17',
    );
    expect(expired).toEqual(dropped ? [chosen] : []);
    expect(cart.lines[0].batch).toEqual(dropped ? undefined : chosen.batch);
    expect(cart.lines.map((l) => [l.key, l.qty])).toEqual([
      ['c', 2],
      ['p', 2],
    ]);
    expect(cart.discount).toEqual({ kind: 'percent', value: 5 });
  });
  it('says which expired batches were taken off', () => {
    expect(expiredBatchesText([line({ batch: batch('B7', '2026-01-01') })])).toBe(
      'batch B7 of Paracetamol 500mg tablet has expired: sold from the earliest batch instead',
    );
  });
});

describe('prescriptions to pay', () => {
  it('lists its lines and leaves out those already in the sale', () => {
    expect(rxLinesText(prescription('1', 'Ada', true))).toBe('Amoxicillin 500mg × 1, Ibuprofen 200mg × 2 · ₦1,800');
    expect(
      notInCart([prescription('1', 'Ada'), prescription('2', 'Ada')], {
        lines: [],
        prescriptions: [prescription('1', 'Ada')],
      }).map((r) => r.prescriptionId),
    ).toEqual(['2']);
  });
});

describe('collection by reference', () => {
  // as the product search answers it
  const product = {
    id: 'p1',
    genericName: 'Paracetamol',
    strength: '500mg',
    status: 'active',
    schedule: 'otc',
    form: 'Tablet',
    department: 'medicines',
    stock: [],
    availableUnits: 0,
    packs: [
      { id: 'pk0', name: 'Strip', units: 8, canSell: false, price: { priceKobo: 20000 } },
      { id: 'pk1', name: 'Box', units: 16, canSell: true, price: { priceKobo: 50000 } },
    ],
  };
  const transfer = (over: object = {}) => ({
    id: 't7',
    number: 'TO-1007',
    collected: false,
    status: 'received',
    items: [
      { name: 'Paracetamol', productId: 'p1', packId: 'pk1', received: 3 },
      { name: 'Nothing came', productId: 'p2', packId: 'pk2', received: 0 },
    ],
    ...over,
  });
  const load = async () => {
    const { collectReference } = await import('./collect');
    const { cartStore, saleTiming } = await import('../../lib/cart');
    return { collectReference, cartStore, saleTiming };
  };

  it('adds three received packs as one line of three and records the collection once', async () => {
    server.on('GET', '/transfer-orders/ref/TO-1007', { json: transfer() });
    server.on('GET', '/products', { json: [{ ...product, id: 'p-other' }, product] });
    const { collectReference, cartStore, saleTiming } = await load();
    cartStore.set('b9', { lines: [], collects: [{ id: 't7', number: 'TO-1007' }] });
    expect(await collectReference('TO-1007', 'b9')).toEqual({
      tone: 'success',
      title: 'TO-1007 added',
      body: 'Taking payment records that the customer collected it.',
    });
    const cart = cartStore.get('b9');
    expect(cart.lines).toHaveLength(1);
    expect(cart.lines[0]).toMatchObject({
      packId: 'pk1',
      qty: 3,
      name: 'Paracetamol 500mg tablet',
      unitPriceKobo: 50000,
    });
    expect(cart.collects).toEqual([{ id: 't7', number: 'TO-1007', packs: [{ packId: 'pk1', qty: 3 }] }]);
    expect(saleTiming.peek()).toMatchObject({ searches: 1 });
    expect(server.seen.find((s) => s.path === '/products')?.query.get('search')).toBe('Paracetamol');
  });

  it('entered twice, leaves the line at the received quantity; again after a removal, brings it back', async () => {
    server.on('GET', '/transfer-orders/ref/TO-1007', { json: transfer() });
    server.on('GET', '/products', { json: [product] });
    const { collectReference, cartStore } = await load();
    await collectReference('TO-1007', 'b9');
    await collectReference('TO-1007', 'b9');
    expect(cartStore.get('b9').lines.map((l) => l.qty)).toEqual([3]);
    cartStore.remove('b9', cartStore.get('b9').lines[0].key);
    await collectReference('TO-1007', 'b9');
    expect(cartStore.get('b9').lines.map((l) => l.qty)).toEqual([3]);
    expect(cartStore.get('b9').collects).toEqual([{ id: 't7', number: 'TO-1007', packs: [{ packId: 'pk1', qty: 3 }] }]);
  });

  it.each([
    ['collected already', { json: transfer({ collected: true }) }, 'TO-1007 was collected already.'],
    [
      'not arrived',
      { json: transfer({ status: 'in_transit' }) },
      'TO-1007 hasn’t arrived yet: scan it in at Receiving first.',
    ],
    [
      'refused',
      { status: 404, json: { code: 'not_found', message: 'No transfer has that number.' } },
      'No transfer has that number.',
    ],
  ])('refuses a transfer %s and leaves the cart as it was', async (_n, reply, body) => {
    server.on('GET', '/transfer-orders/ref/TO-1007', reply);
    const { collectReference, cartStore } = await load();
    expect(await collectReference('TO-1007', 'b9')).toEqual({ tone: 'danger', title: 'TO-1007 not added', body });
    expect(cartStore.get('b9')).toEqual({ lines: [] });
  });

  it('adds nothing when one item has no price here', async () => {
    server.on('GET', '/transfer-orders/ref/TO-1007', { json: transfer() });
    server.on('GET', '/products', { json: [{ ...product, packs: [{ ...product.packs[1], price: null }] }] });
    const { collectReference, cartStore } = await load();
    expect(await collectReference('TO-1007', 'b9')).toMatchObject({
      body: 'Paracetamol can’t be sold here: check its price in Inventory.',
    });
    expect(cartStore.get('b9').lines).toEqual([]);
  });

  it('adds a held item once with its packs, and says why when it cannot', async () => {
    const hold = {
      id: 'h5',
      number: 'SH-IK-55',
      packs: 2,
      productId: 'p1',
      packId: 'pk1',
      productName: 'Paracetamol 500mg',
      packName: 'Box',
      fromBranchName: 'Lekki Branch',
      batches: [{ batchId: 'bt1', locationId: 'l1', packs: 2 }],
    };
    server.on('GET', '/customer-holds/ref/SH-IK-55', { json: { hold, unitPriceKobo: 45000 } });
    const { collectReference, cartStore } = await load();
    expect(await collectReference('SH-IK-55', 'b9')).toBeNull();
    expect(await collectReference('SH-IK-55', 'b9')).toBeNull();
    expect(cartStore.get('b9').lines).toEqual([
      expect.objectContaining({
        key: 'hold-h5',
        qty: 2,
        packUnits: 1,
        unitPriceKobo: 45000,
        hold: { id: 'h5', number: 'SH-IK-55', fromBranchName: 'Lekki Branch', batches: hold.batches },
      }),
    ]);
    expect(await collectReference('SH-IK-56', 'b9')).toEqual({
      tone: 'danger',
      title: 'SH-IK-56 not added',
      body: 'No such route',
    });
  });
});
