import { describe, expect, it } from 'vitest';
import {
  changeDue,
  farBeyond,
  newPaymentRow,
  nextPaymentRow,
  paidTotal,
  paymentProblem,
  paymentStatus,
  quickCashAmounts,
  rowErrors,
  toSalePayments,
  type PaymentRow,
} from './paymentModel';

const row = (method: PaymentRow['method'], changes: Partial<PaymentRow> = {}): PaymentRow => ({
  ...newPaymentRow(method),
  ...changes,
});
const cash = (amount: string, tendered = '') => row('cash', { amount, tendered });
const card = (amount: string, reference = '004512') => row('card', { amount, reference });
const transfer = (amount: string, reference = 'TRF-88', seen = true) => row('transfer', { amount, reference, seen });

describe('paymentModel', () => {
  it.each([
    // name, rows, total, problem, change, status tone
    ['cash exact, nothing handed over', [cash('3450')], 345_000, null, null, 'ok'],
    ['cash exact money', [cash('3450', '3450')], 345_000, null, 0, 'ok'],
    ['cash over with change', [cash('3450', '5000')], 345_000, null, 155_000, 'ok'],
    ['cash with kobo change', [cash('1500.50', '2000')], 150_050, null, 49_950, 'ok'],
    ['cash handed over short', [cash('3450', '3000')], 345_000, '₦450.00 short of ₦3,450.00', null, 'ok'],
    ['cash handed over not a number', [cash('3450', '3..0')], 345_000, 'Enter the cash in naira', null, 'ok'],
    ['split cash + card', [cash('2450', '3000'), card('1000')], 345_000, null, 55_000, 'ok'],
    ['split underpaid', [cash('2000'), card('1000')], 345_000, '₦450.00 still to pay', null, 'short'],
    ['split overpaid', [cash('3000'), card('1000')], 345_000, '₦550.00 more than the total', null, 'over'],
    ['empty amount', [cash(''), card('3450')], 345_000, 'Enter the amount', null, 'ok'],
    ['card slip too short', [card('3450', '12')], 345_000, 'Enter the slip number', null, 'ok'],
    ['transfer reference missing', [transfer('3450', ' ')], 345_000, 'Enter the transfer reference', null, 'ok'],
    ['transfer not seen', [transfer('3450', 'ABC', false)], 345_000, 'Tick when it shows in the bank app', null, 'ok'],
  ] as const)('%s', (_name, rows, total, problem, change, tone) => {
    expect(paymentProblem(rows, total)).toBe(problem);
    expect(changeDue(rows)).toBe(change);
    expect(paymentStatus(rows, total).tone).toBe(tone);
  });

  it('never completes an underpaid sale, whatever the rows say otherwise', () => {
    for (const rows of [[cash('0')], [cash('-5')], [cash('abc')], [card('3449.99')], []]) {
      expect(paymentProblem(rows, 345_000)).not.toBeNull();
    }
    expect(paymentStatus([cash('3450')], 345_000).label).toBe('✓ Fully paid · ₦3,450.00');
  });

  it('keeps the errors of a row in their order', () => {
    expect(Object.keys(rowErrors(row('transfer')))).toEqual(['amount', 'reference']);
    expect(rowErrors(cash('', '10'))).toEqual({ amount: 'Enter the amount' });
    expect(rowErrors(transfer('10', 'abc', false))).toEqual({ seen: 'Tick when it shows in the bank app' });
  });

  it('adds only amounts above 0', () => {
    expect(paidTotal([cash('2,000'), card('₦1,000.50'), cash(''), cash('x'), cash('0')])).toBe(300_050);
  });

  it('offers the next row with what is still to pay', () => {
    expect(nextPaymentRow([cash('2000'), card('1000')], 345_000)).toEqual(newPaymentRow('transfer', '450'));
    expect(nextPaymentRow([cash('2000'), card('1000'), transfer('450')], 345_000)).toEqual(newPaymentRow('card'));
    expect(nextPaymentRow([cash('1000.50')], 200_000).amount).toBe('999.50');
  });

  it.each([
    [345_000, [400_000, 500_000]],
    [500_000, [600_000, 1_000_000]],
    [1_999_999, [2_000_000]],
    [0, [100_000, 500_000]],
  ])('quick cash for %d kobo is %j', (total, amounts) => {
    expect(quickCashAmounts(total)).toEqual(amounts);
  });

  it('turns rows into the payments a sale records, leaving out what does not apply', () => {
    expect(
      toSalePayments([
        cash('1500', ' 2,000 '),
        cash('10', '  '),
        card('1000', ' 004512 '),
        transfer('950', 'TRF', true),
      ]),
    ).toEqual([
      { method: 'cash', amountKobo: 150_000, tenderedKobo: 200_000 },
      { method: 'cash', amountKobo: 1000 },
      { method: 'card', amountKobo: 100_000, reference: '004512' },
      { method: 'transfer', amountKobo: 95_000, reference: 'TRF', seenInBank: true },
    ]);
  });
});

describe('farBeyond', () => {
  it.each([
    // name, rows, far tender or null
    ['nothing handed over', [cash('1500')], null],
    ['a big note for a small sale', [cash('1500', '20000')], null],
    ['₦20,000 of change is still a note or two', [cash('1000', '21000')], null],
    ['a little more than that change', [cash('1000', '21000.01')], { amountKobo: 100_000, tenderedKobo: 2_100_001 }],
    ['a large sale paid with a lot more, but not twice', [cash('150000', '200000')], null],
    ['twice a large sale', [cash('150000', '300000.01')], { amountKobo: 15_000_000, tenderedKobo: 30_000_001 }],
    [
      'a barcode scanned as the cash',
      [cash('500', '50000009655')],
      { amountKobo: 50_000, tenderedKobo: 5_000_000_965_500 },
    ],
    ['unreadable cash is for the row’s own error', [cash('500', '5,0,0.0.0')], null],
    ['only cash has change', [card('500', '5012345678900')], null],
    [
      'the cash row of a split',
      [card('500'), cash('500', '9000000')],
      { amountKobo: 50_000, tenderedKobo: 900_000_000 },
    ],
  ])('%s', (_, rows, expected) => {
    expect(farBeyond(rows)).toEqual(expected);
  });
});
