import { describe, expect, it } from 'vitest';
import { scanBursts, wholeScan, type BurstKey } from './scanBurst';

/** Keys typed `gap` ms apart, starting at 1,000 ms. */
const typed = (text: string, gap: number, from = 1000): BurstKey[] =>
  [...text].map((key, i) => ({ key, at: from + i * gap }));
const then = (keys: BurstKey[], key: string, gap: number, more: Partial<BurstKey> = {}): BurstKey[] => [
  ...keys,
  { key, at: (keys.at(-1)?.at ?? 0) + gap, ...more },
];
const answers = (keys: BurstKey[]) => {
  const bursts = scanBursts();
  return keys.map((k) => bursts.key(k)).filter((a) => a !== null);
};
/** A scanner whose first `slow` keys come `slowGap` ms apart under load, the rest 4 ms apart. */
const loaded = (code: string, slow: number, slowGap: number): BurstKey[] => {
  let at = 1000;
  const keys = [...code].map((key, i) => ({ key, at: (at += i > 0 && i <= slow ? slowGap : 4) }));
  return then(keys, 'Enter', 4);
};

describe('scanBursts', () => {
  it.each<[string, BurstKey[], string[]]>([
    ['a barcode at scanner speed with its Enter', then(typed('5012345678900', 4), 'Enter', 4), ['5012345678900']],
    ['an amount typed by hand', then(typed('5000', 120), 'Enter', 200), []],
    ['fast hands rolling over a few keys', then(typed('50000', 12), 'Enter', 15), []],
    ['a burst whose Enter comes late is typing', then(typed('5012345678900', 4), 'Enter', 400), []],
    ['keys 30 ms apart are not a burst', then(typed('5012345678900', 30), 'Enter', 30), []],
    ['keys 29 ms apart are', then(typed('5012345678900', 29), 'Enter', 29), ['5012345678900']],
    [
      'typing first, then a scan: only the burst is the scan',
      then([...typed('12', 200), ...typed('05012345678900', 3, 2000)], 'Enter', 3),
      ['05012345678900'],
    ],
    [
      'Shift inside a burst for brackets and capitals',
      then(
        [
          { key: 'Shift', at: 1000 },
          ...typed('(01)050123456789', 2, 1002),
          { key: 'Shift', at: 1040 },
          { key: 'A', at: 1041 },
        ],
        'Enter',
        2,
      ),
      ['(01)050123456789A'],
    ],
    ['an auto-repeated key breaks the burst', then(typed('5012345678900', 4), 'Enter', 4, { repeat: true }), []],
    [
      'Backspace in the middle breaks it',
      then([...then(typed('50123', 4), 'Backspace', 4), ...typed('45', 4, 1024)], 'Enter', 4),
      [],
    ],
    ['a shortcut is not a scan', then(typed('5012345678900', 4), 'Enter', 4, { ctrlKey: true }), []],
    [
      'two scans one after the other',
      [...then(typed('5012345678900', 4), 'Enter', 4), ...then(typed('4006381333931', 4, 5000), 'Enter', 4)],
      ['5012345678900', '4006381333931'],
    ],
  ])('%s', (_, keys, expected) => {
    expect(answers(keys).map((a) => a.burst)).toEqual(expected);
  });
});

describe('the whole code a burst ended', () => {
  // [case, keys, the burst, the whole code or null]
  it.each<[string, BurstKey[], string, string | null]>([
    ['a scan at full speed', loaded('6151234567891', 0, 4), '6151234567891', '6151234567891'],
    // the tails below check on their own: a check digit alone would carry them
    ['the first two keys slow: a 12-digit tail', loaded('31123456789012', 2, 45), '123456789012', '31123456789012'],
    ['the first five keys slow: an 8-digit tail', loaded('6152012345670', 5, 60), '12345670', '6152012345670'],
    ['all but a 7-key tail slow', loaded('05012345678900', 7, 200), '5678900', '05012345678900'],
    [
      'an amount typed before a fast scan: no whole code',
      then([...typed('50', 200), ...typed('5012345678900', 4, 2000)], 'Enter', 4),
      '5012345678900',
      null,
    ],
    [
      'the same once the field was emptied',
      then(
        [...typed('50', 200), ...typed('5012345678900', 4, 2000).map((k, i) => ({ ...k, fresh: i === 0 }))],
        'Enter',
        4,
      ),
      '5012345678900',
      '5012345678900',
    ],
    [
      'an editing key among the slow keys ends what came before it',
      loaded('6151234567891', 3, 80).map((k, i) => (i === 1 ? { ...k, key: 'Backspace' } : k)),
      '1234567891',
      null,
    ],
    [
      'an editing key before the code',
      [{ key: 'Backspace', at: 900 }, ...loaded('6151234567891', 3, 80)],
      '1234567891',
      '6151234567891',
    ],
    ['a code whose check digit is wrong', loaded('6151234567892', 2, 50), '51234567892', null],
    ['an amount typed fast enough for a burst', then(typed('5000000', 4), 'Enter', 4), '5000000', null],
  ])('%s', (_, keys, burst, whole) => {
    const [scanned, ...more] = answers(keys);
    expect(more).toEqual([]);
    expect(scanned.burst).toBe(burst);
    expect(wholeScan(scanned)).toBe(whole);
  });
});
