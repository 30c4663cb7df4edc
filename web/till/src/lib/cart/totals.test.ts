import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { Cart, CartDiscount, CartLine, CartPrescription } from './cart';
import {
  amountToPay,
  availableLines,
  canTakePayment,
  cartGross,
  cartSubtotal,
  discountAmount,
  itemCount,
  prescriptionsTotal,
  unavailableLines,
  unitCount,
} from './totals';

const line = (unitPriceKobo: number, qty = 1, extra: Partial<CartLine> = {}): CartLine => ({
  key: `k${unitPriceKobo}-${qty}-${extra.unavailable ? 'u' : 'a'}`,
  productId: 'p',
  packId: 'pk',
  name: 'Paracetamol 500mg tablet',
  packName: 'Box',
  packUnits: 10,
  unitPriceKobo,
  qty,
  department: 'medicines',
  ...extra,
});
const rx = (totalKobo: number, packs: number[]): CartPrescription => ({
  prescriptionId: `r${totalKobo}`,
  number: 'RX-1',
  patient: { id: 'pt', number: 'P1', name: 'Ngozi' },
  lines: packs.map((n, i) => ({
    lineId: `l${i}`,
    name: 'x',
    packName: 'Box',
    packUnits: 1,
    batchNumber: 'B',
    packs: n,
    unitPriceKobo: 0,
    totalKobo: 0,
  })),
  totalKobo,
  signOff: { by: { name: 'Pharm. Bisi' }, at: '2026-12-16T09:00:00.000Z' },
});
const cartOf = (subtotal: number, discount?: CartDiscount, prescriptions?: CartPrescription[]): Cart => ({
  lines: [line(subtotal)],
  ...(discount ? { discount } : {}),
  ...(prescriptions ? { prescriptions } : {}),
});

describe('discount amount', () => {
  it.each([
    ['12.5 % of 999 kobo', cartOf(999, { kind: 'percent', value: 12.5 }), 125],
    ['4.1 % of 10,500 kobo, exactly 430.5', cartOf(10_500, { kind: 'percent', value: 4.1 }), 431],
    ['0.1 % of 5,000 kobo, exactly 5', cartOf(5_000, { kind: 'percent', value: 0.1 }), 5],
    ['33.33 % of 300 kobo', cartOf(300, { kind: 'percent', value: 33.33 }), 100],
    ['150 % of 2,000 kobo, capped', cartOf(2_000, { kind: 'percent', value: 150 }), 2_000],
    ['5,000 kobo fixed on 3,000', cartOf(3_000, { kind: 'amount', value: 5_000 }), 3_000],
    ['250.5 kobo fixed rounds half up', cartOf(3_000, { kind: 'amount', value: 250.5 }), 251],
    ['another kind is a fixed amount', cartOf(3_000, { kind: 'naira', value: 700 }), 700],
    ['value 0 is no discount', cartOf(3_000, { kind: 'percent', value: 0 }), 0],
    ['a negative value is no discount', cartOf(3_000, { kind: 'amount', value: -500 }), 0],
    ['a value that is not a number is no discount', cartOf(3_000, { kind: 'amount', value: Number.NaN }), 0],
    ['no discount', cartOf(3_000), 0],
    ['prescriptions are not discounted', cartOf(1_000, { kind: 'percent', value: 50 }, [rx(9_000, [1])]), 500],
  ])('%s', (_name, cart, amount) => {
    expect(discountAmount(cart)).toBe(amount);
  });

  it('a percentage with one decimal is the exact half-up rounding of the integer sum', () => {
    fc.assert(
      fc.property(fc.integer({ min: 0, max: 10_000_000 }), fc.integer({ min: 1, max: 1_000 }), (subtotal, tenths) => {
        const exact = (2n * BigInt(subtotal) * BigInt(tenths) + 1_000n) / 2_000n;
        const expected = Number(exact < BigInt(subtotal) ? exact : BigInt(subtotal));
        expect(discountAmount(cartOf(subtotal, { kind: 'percent', value: tenths / 10 }))).toBe(expected);
      }),
    );
  });
});

describe('sale totals', () => {
  it('counts available lines and prescriptions; not-in-stock lines count nowhere', () => {
    const cart: Cart = {
      lines: [line(500, 2), line(1_000, 1, { unavailable: true }), line(250, 3)],
      prescriptions: [rx(4_000, [2, 1]), rx(1_500, [3])],
      discount: { kind: 'percent', value: 10 },
    };
    expect(availableLines(cart).map((l) => l.unitPriceKobo)).toEqual([500, 250]);
    expect(unavailableLines(cart).map((l) => l.unitPriceKobo)).toEqual([1_000]);
    expect([cartSubtotal(cart), prescriptionsTotal(cart), cartGross(cart)]).toEqual([1_750, 5_500, 7_250]);
    expect([discountAmount(cart), amountToPay(cart)]).toEqual([175, 7_075]);
    expect([itemCount(cart), unitCount(cart)]).toEqual([5, 11]);
  });

  it.each([
    ['a fully discounted sale', cartOf(3_000, { kind: 'amount', value: 5_000 }), 0, false],
    [
      'a fully discounted sale with a prescription to pay',
      cartOf(3_000, { kind: 'amount', value: 5_000 }, [rx(2_000, [1])]),
      2_000,
      true,
    ],
    ['only not-in-stock lines', { lines: [line(800, 1, { unavailable: true })] }, 0, false],
    ['the empty cart', { lines: [] }, 0, false],
    ['only a prescription', { lines: [], prescriptions: [rx(900, [1])] }, 900, true],
  ])('%s: pays %i, can take payment %s', (_name, cart, pay, can) => {
    expect(amountToPay(cart as Cart)).toBe(pay);
    expect(canTakePayment(cart as Cart)).toBe(can);
  });

  const arbitraryCart: fc.Arbitrary<Cart> = fc.record({
    lines: fc
      .array(
        fc.record({
          price: fc.integer({ min: 0, max: 5_000_000 }),
          qty: fc.integer({ min: 1, max: 500 }),
          unavailable: fc.boolean(),
        }),
        { maxLength: 8 },
      )
      .map((ls) =>
        ls.map((l, i) => ({ ...line(l.price, l.qty, l.unavailable ? { unavailable: true } : {}), key: `k${i}` })),
      ),
    prescriptions: fc
      .array(fc.integer({ min: 0, max: 1_000_000 }), { maxLength: 3 })
      .map((ts) => ts.map((t) => rx(t, [1]))),
    discount: fc.record({
      kind: fc.constantFrom('percent', 'amount'),
      value: fc.oneof(fc.double({ min: -100, max: 1_000, noNaN: true }), fc.integer({ min: 0, max: 10_000_000 })),
    }),
  });

  it('never gives a negative discount or amount to pay, nor one above the gross', () => {
    fc.assert(
      fc.property(arbitraryCart, (cart) => {
        const discount = discountAmount(cart);
        expect(Number.isSafeInteger(discount)).toBe(true);
        expect(discount).toBeGreaterThanOrEqual(0);
        expect(discount).toBeLessThanOrEqual(cartSubtotal(cart));
        expect(amountToPay(cart)).toBeGreaterThanOrEqual(prescriptionsTotal(cart));
        expect(amountToPay(cart)).toBeLessThanOrEqual(cartGross(cart));
      }),
    );
  });
});
