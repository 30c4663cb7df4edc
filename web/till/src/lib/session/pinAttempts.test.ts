import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearPinFailures,
  PIN_ATTEMPTS_KEY,
  readPinAttempts,
  recordPinFailure,
  waitAfter,
  waitText,
} from './pinAttempts';

const T0 = Date.parse('2026-12-16T09:00:00.000Z');

afterEach(() => {
  clearPinFailures();
  vi.restoreAllMocks();
});

describe('the wait after wrong PINs', () => {
  it.each([
    [4, 0],
    [5, 30_000],
    [6, 60_000],
    [7, 120_000],
    [9, 480_000],
    [10, 900_000],
    [40, 900_000],
  ])('after %i in a row is %i ms', (failures, wait) => {
    expect(waitAfter(failures)).toBe(wait);
  });

  it.each([
    [30_000, '30 seconds'],
    [1_200, '2 seconds'],
    [1_000, '1 second'],
    [60_000, '60 seconds'],
    [60_001, '2 minutes'],
    [900_000, '15 minutes'],
  ])('%i ms left reads “%s”', (ms, text) => {
    expect(waitText(ms)).toBe(text);
  });
});

describe('the count in the page’s storage', () => {
  it('counts per till, starts the wait at the fifth and clears', () => {
    for (let i = 1; i <= 4; i++) expect(recordPinFailure('till-4', T0)).toEqual({ failures: i, waitUntil: 0 });
    expect(recordPinFailure('till-4', T0)).toEqual({ failures: 5, waitUntil: T0 + 30_000 });
    expect(readPinAttempts('till-4', T0 + 29_999)).toEqual({ failures: 5, waitUntil: T0 + 30_000 });
    expect(readPinAttempts('till-4', T0 + 30_000)).toEqual({ failures: 5, waitUntil: 0 });
    expect(readPinAttempts('till-9', T0)).toEqual({ failures: 0, waitUntil: 0 });
    expect(recordPinFailure('till-4', T0 + 30_000)).toEqual({ failures: 6, waitUntil: T0 + 90_000 });
    clearPinFailures();
    expect(readPinAttempts('till-4', T0)).toEqual({ failures: 0, waitUntil: 0 });
  });

  it.each([
    [
      'a clock set back',
      { till: 'till-4', failures: 9, waitUntil: T0 + 86_400_000 },
      { failures: 9, waitUntil: T0 + 900_000 },
    ],
    [
      'a count that is not a whole number',
      { till: 'till-4', failures: 'many', waitUntil: T0 + 1 },
      { failures: 0, waitUntil: 0 },
    ],
    ['a wait that is not a number', { till: 'till-4', failures: 6, waitUntil: 'later' }, { failures: 6, waitUntil: 0 }],
  ])('reads %s safely', (_label, stored, expected) => {
    localStorage.setItem(PIN_ATTEMPTS_KEY, JSON.stringify(stored));
    expect(readPinAttempts('till-4', T0)).toEqual(expected);
  });

  it('reads text that is not JSON as no count', () => {
    localStorage.setItem(PIN_ATTEMPTS_KEY, '{');
    expect(readPinAttempts('till-4', T0)).toEqual({ failures: 0, waitUntil: 0 });
  });

  it('keeps counting in page memory when local storage fails', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    for (let i = 0; i < 5; i++) recordPinFailure('till-4', T0);
    expect(readPinAttempts('till-4', T0)).toEqual({ failures: 5, waitUntil: T0 + 30_000 });
  });
});
