import { describe, expect, it } from 'vitest';
import { ApiError } from '../../lib/api/apiError';
import { countText, errorText, firstName, stockText, unitName } from './counterFormat';
import { amountInputText, formatNaira, koboText, payText, priceText, receiptAmount, wholeNairaText } from './money';
import { parseNaira } from './naira';
import { elsewhereText, nameWithStrength, scheduleLong, scheduleShort, shortBranchName } from './productLabels';
import { receiptTime, shortDate } from './timeText';

describe('money texts', () => {
  it.each([
    [formatNaira, 1350, '₦1,350'],
    [formatNaira, 1350.5, '₦1,351'],
    [formatNaira, 0, '₦0'],
    [koboText, 135000, '₦1,350'],
    [koboText, 135050, '₦1,351'],
    [koboText, 0, '₦0'],
    [payText, 135050, '₦1,350.50'],
    [payText, 40000, '₦400.00'],
    [wholeNairaText, 200000, '₦2,000'],
    [amountInputText, 135050, '1350.50'],
    [amountInputText, 135000, '1350'],
    [amountInputText, 100000, '1000'],
    [amountInputText, 5, '0.05'],
    [receiptAmount, 40000, '400.00'],
    [receiptAmount, 135050, '1,350.50'],
  ] as [(n: number) => string, number, string][])('%o(%d) is %s', (fn, value, text) => {
    expect(fn(value)).toBe(text);
  });

  it('writes a missing price as a dash and a receipt amount with its sign on request', () => {
    expect(priceText(null)).toBe('—');
    expect(priceText(undefined)).toBe('—');
    expect(priceText(250)).toBe('₦3');
    expect(receiptAmount(40000, true)).toBe('₦400.00');
  });
});

describe('parseNaira', () => {
  it.each([
    ['₦1,350.50', 135050],
    ['2 000', 200000],
    ['', 0],
    ['  ', 0],
    ['0', 0],
    ['.5', 50],
    ['5.', 500],
    ['1.005', 101],
    ['1.004', 100],
    ['0.125', 13],
    ['19.99', 1999],
  ])('reads %j as %d kobo', (text, kobo) => {
    expect(parseNaira(text)).toBe(kobo);
  });

  it.each(['1.2.3', '-5', 'abc', '0x10', '1e3', 'Infinity', '+5', '.', '99999999999999999999'])(
    'refuses %j',
    (text) => {
      expect(parseNaira(text)).toBeNaN();
    },
  );
});

describe('labels', () => {
  it.each([
    ['Tablet', 1, 'tablet'],
    ['Bottle', 3, 'bottles'],
    ['each', 2, 'items'],
    ['each', 1, 'item'],
    ['pack of 10', 2, 'packs of 10'],
    ['Sachet', 0, 'sachets'],
    ['Box', 2, 'boxes'],
    ['Pouch', 2, 'pouches'],
    ['Tray', 2, 'trays'],
    ['Supply', 2, 'supplies'],
  ])('unitName(%s, %d) is %s', (unit, count, text) => {
    expect(unitName(unit, count)).toBe(text);
  });

  it('writes counts and stock in packs and units', () => {
    expect(countText(1200, 'Tablet')).toBe('1,200 tablets');
    const product = {
      packs: [
        { id: 'box', units: 10, name: 'Box' },
        { id: 'tab', units: 1, name: 'Tablet' },
      ],
    };
    expect(stockText(product, 25)).toBe('2 boxes 5 tablets');
    expect(stockText(product, 20)).toBe('2 boxes');
    expect(stockText(product, 5)).toBe('5 tablets');
    expect(stockText(product, -25)).toBe('−2 boxes 5 tablets');
    expect(stockText({ ...product, countPackId: 'tab' }, 25)).toBe('25 tablets');
  });

  it('shortens names and labels', () => {
    expect(nameWithStrength({ genericName: 'Paracetamol', strength: '500mg' })).toBe('Paracetamol 500mg');
    expect([scheduleShort('otc'), scheduleShort('pom'), scheduleShort('cd')]).toEqual(['OTC', 'POM', 'CD']);
    expect(scheduleLong('pom')).toBe('Prescription only (POM)');
    expect(shortBranchName('Victoria Island Branch')).toBe('Victoria Island');
    expect(elsewhereText({ elsewhere: { bucketLabel: '10+', branchName: 'Lekki branch' } })).toBe('10+ at Lekki');
    expect(elsewhereText({ otherBranches: true })).toBe('none at your branches');
    expect(elsewhereText({})).toBeUndefined();
    expect(firstName('Pharm. Ada Obi')).toBe('Ada');
    expect(firstName('Dr Emeka Nwosu')).toBe('Emeka');
    expect(firstName('dr Ada')).toBe('dr');
  });

  it('takes an error’s message, else the fallback', () => {
    expect(errorText(new ApiError('offline', 'No internet connection'))).toBe('No internet connection');
    expect(errorText(new TypeError('x'))).toBe('x');
    expect(errorText('plain text')).toBe('Action failed. Try again.');
    expect(errorText(undefined, 'Other')).toBe('Other');
  });
});

describe('dates', () => {
  it('keeps a written date on its day and writes receipt time in Lagos', () => {
    expect(shortDate('2027-03-31')).toBe('31 Mar 2027');
    expect(shortDate('2026-09-03')).toBe('3 Sep 2026');
    expect(receiptTime('2026-12-14T13:05:00Z')).toBe('14 Dec 2026, 14:05');
  });
});
