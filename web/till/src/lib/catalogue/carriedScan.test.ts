import { describe, expect, it } from 'vitest';
import { carriedScan, carryScan, dropCarriedScan } from './carriedScan';

const now = 1_800_000_000_000;

describe('a scan carried to the counter', () => {
  it('is read while fresh, trimmed, and ends when dropped', () => {
    carryScan(' 5012345678900 ', now);
    expect(carriedScan(now + 59_000)).toBe('5012345678900');
    expect(carriedScan(now + 61_000)).toBeNull();
    dropCarriedScan();
    expect(sessionStorage.getItem('qln.scan')).toBeNull();
  });

  it.each([
    ['not JSON', '{"text":'],
    ['null', 'null'],
    ['a bare text', '"5012345678900"'],
    ['a list', '["5012345678900"]'],
    ['a code that is a number', JSON.stringify({ text: 5012345678900, at: now })],
    ['a time in text', JSON.stringify({ text: '5012345678900', at: String(now) })],
    ['no time', JSON.stringify({ text: '5012345678900' })],
    ['only blanks', JSON.stringify({ text: '   ', at: now })],
    ['a time still to come', JSON.stringify({ text: '5012345678900', at: now + 1000 })],
  ])('is none when the record is %s', (_name, stored) => {
    sessionStorage.setItem('qln.scan', stored);
    expect(carriedScan(now)).toBeNull();
    sessionStorage.clear();
  });
});
