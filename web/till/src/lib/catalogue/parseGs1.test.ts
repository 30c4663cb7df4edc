import fc from 'fast-check';
import { describe, expect, it, vi } from 'vitest';
import {
  APPLICATION_IDENTIFIERS,
  expiryDate,
  gtinOf,
  hasCheckDigit,
  isWholeCode,
  padGtin,
  parseGs1,
  type Gs1Scan,
} from './parseGs1';

const GS = '\u001d';
const scan = (fields: Partial<Gs1Scan>): Partial<Gs1Scan> => ({
  gtin: null,
  expiry: null,
  batch: null,
  serial: null,
  ...fields,
});

describe('parseGs1', () => {
  it.each([
    [
      'an element string with a symbology identifier and GS',
      `]C10105012345678900${GS}10ABC`,
      scan({ gtin: '05012345678900', batch: 'ABC', form: 'gs1' }),
    ],
    [
      'the same with "^" for GS',
      ']C10105012345678900^10ABC',
      scan({ gtin: '05012345678900', batch: 'ABC', form: 'gs1' }),
    ],
    [
      'every field, variable ones ended by GS',
      `]d201050123456789001727063010LOT-7${GS}21SER99`,
      scan({ gtin: '05012345678900', expiry: '2027-06-30', batch: 'LOT-7', serial: 'SER99', form: 'gs1' }),
    ],
    [
      'GS wins over "^" when both occur',
      `0105012345678900${GS}10A^B`,
      scan({ gtin: '05012345678900', batch: 'A^B', form: 'gs1' }),
    ],
    [
      'a later AI replaces an earlier one',
      '0105012345678900^10AAA^10BBB',
      scan({ gtin: '05012345678900', batch: 'BBB', form: 'gs1' }),
    ],
    [
      'other AIs are passed over',
      `0105012345678900${GS}11260101400PO-7${GS}10ABC`,
      scan({ gtin: '05012345678900', batch: 'ABC', form: 'gs1' }),
    ],
    [
      'a variable four-character AI runs to the end',
      '700326010112000105012345678900',
      scan({ gtin: null, form: 'unknown' }),
    ],
    [
      'a four-character AI before the GTIN',
      '7003260101^0105012345678900',
      scan({ gtin: '05012345678900', form: 'gs1' }),
    ],
    [
      'reading stops at a prefix that is no AI',
      '0105012345678900ZZ10ABC',
      scan({ gtin: '05012345678900', batch: null, form: 'gs1' }),
    ],
    ['a fixed-length AI cut short by the end', '0105012345', scan({ gtin: '05012345', form: 'gs1' })],
    ['no GTIN: an element string with a batch', '10ABC', scan({ batch: 'ABC', form: 'unknown' })],
    [
      'the bracketed form with inner spaces',
      '(01)05012345678900(17)271200(10)L 12',
      scan({ gtin: '05012345678900', expiry: '2027-12-31', batch: 'L 12', form: 'gs1' }),
    ],
    ['the bracketed form with only a batch', '(10)ABC', scan({ gtin: null, batch: 'ABC', form: 'gs1' })],
    [
      'the bracketed form keeps a short GTIN as written',
      ' (01) 501234 (21) S1 ',
      scan({ gtin: '501234', serial: 'S1', form: 'gs1' }),
    ],
    ['a bracket without a group', '(hello)', scan({ form: 'unknown' })],
    ['13 digits', '5012345678900', scan({ gtin: '05012345678900', form: 'barcode' })],
    ['8 digits', '12345678', scan({ gtin: '00000012345678', form: 'barcode' })],
    ['12 digits with a symbology identifier', ']E0012345678905', scan({ gtin: '00012345678905', form: 'barcode' })],
    ['14 digits', '05012345678900', scan({ gtin: '05012345678900', form: 'barcode' })],
    ['9 digits', '123456789', scan({ form: 'unknown' })],
    ['10 digits', '1234567890', scan({ form: 'unknown' })],
    ['11 digits', '12345678901', scan({ form: 'unknown' })],
    [
      'an impossible expiry keeps the rest',
      '0105012345678900172702301099',
      scan({ gtin: '05012345678900', batch: '99', form: 'gs1' }),
    ],
    ['plain words', 'paracetamol', scan({ form: 'unknown' })],
    ['blank text', '   ', scan({ form: 'unknown' })],
  ])('%s', (_name, text, expected) => {
    expect(parseGs1(text)).toMatchObject({ ...expected, raw: text });
  });

  it('takes another separator when asked', () => {
    expect(parseGs1('0105012345678900|10ABC', '|')).toMatchObject({ gtin: '05012345678900', batch: 'ABC' });
  });

  it('knows the 93 application identifiers', () => {
    expect(APPLICATION_IDENTIFIERS.size).toBe(93);
    for (const ai of ['00', '37', '91', '99', '241', '403', '426', '714', '7010', '7039', '8020', '8112', '8200']) {
      expect(APPLICATION_IDENTIFIERS.has(ai)).toBe(true);
    }
    for (const ai of ['03', '23', '90', '404', '417', '715', '7011', '8009', '8014', '8113', '8201']) {
      expect(APPLICATION_IDENTIFIERS.has(ai)).toBe(false);
    }
  });

  it('never throws, and answers one of its three forms', () => {
    const alphabet = fc.constantFrom(...'0123456789()^]CdeA \u001d'.split(''));
    fc.assert(
      fc.property(fc.oneof(fc.string(), fc.string({ unit: alphabet, maxLength: 60 })), (text) => {
        const answer = parseGs1(text);
        expect(['unknown', 'barcode', 'gs1']).toContain(answer.form);
        expect(answer.raw).toBe(text);
        if (
          answer.form === 'gs1' &&
          !text
            .trim()
            .replace(/^\][A-Za-z]\d/, '')
            .startsWith('(')
        )
          expect(answer.gtin).not.toBeNull();
      }),
    );
  });
});

describe('the expiry rule', () => {
  it.each([
    ['760101', 2026, '1976-01-01'],
    ['750101', 2026, '2075-01-01'],
    ['270230', 2026, null],
    ['271301', 2026, null],
    ['270001', 2026, null],
    ['280200', 2026, '2028-02-29'],
    ['270200', 2026, '2027-02-28'],
    ['270431', 2026, null],
    ['301231', 2090, '2130-12-31'],
    ['400101', 2090, '2040-01-01'],
    ['391231', 2090, '2139-12-31'],
    ['2701', 2026, null],
    ['27o101', 2026, null],
  ])('%s read in %i gives %s', (text, year, expected) => {
    expect(expiryDate(text, year)).toBe(expected);
  });

  it('reads the PC calendar year', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-06-01T12:00:00Z'));
    expect(parseGs1('(17)760101').expiry).toBe('1976-01-01');
  });
});

describe('gtinOf and padGtin', () => {
  it.each([
    ['  05012345678900 ', '05012345678900'],
    ['123456789', '123456789'],
    ['(01)05012345678900', '05012345678900'],
    ['1234567', null],
    ['paracetamol', null],
    ['', null],
  ])('gtinOf %j is %j', (text, gtin) => {
    expect(gtinOf(text)).toBe(gtin);
  });

  it('pads on the left to 14', () => {
    expect(padGtin('12345678')).toBe('00000012345678');
    expect(padGtin('05012345678900')).toBe('05012345678900');
  });
});

describe('the check digit', () => {
  // [text, its GTIN checks, a whole code]
  it.each<[string, boolean, boolean]>([
    ['96385074', true, true],
    ['036000291452', true, true],
    ['4006381333931', true, true],
    ['05012345678900', true, true],
    ['4006381333932', false, false],
    ['06001234567892', false, false],
    // the tail of 4006381333931 and 6151234567891 after a slow first key
    ['006381333931', false, false],
    ['151234567891', false, false],
    // a leading 0 weighs nothing: the tail is the same GTIN
    ['5012345678900', true, true],
    ['123456789', false, false],
    [']C10105012345678900^10ABC', false, true],
    ['(01)05012345678900(10)L1', false, true],
    ['(01)05012345678901', false, false],
    ['0105012345', false, false],
    ['(10)ABC', false, false],
    ['', false, false],
  ])('%j: %s, %s', (text, checks, whole) => {
    expect(hasCheckDigit(text)).toBe(checks);
    expect(isWholeCode(text)).toBe(whole);
  });
});
