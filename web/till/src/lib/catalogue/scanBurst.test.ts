import { describe, expect, it } from 'vitest';
import { scanBursts, type BurstKey } from './scanBurst';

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
    expect(answers(keys)).toEqual(expected);
  });
});
