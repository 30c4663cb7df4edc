import { beforeEach, describe, expect, it } from 'vitest';
import { FORGET_AFTER_MS, readAttemptsRecord, waitAfter, waitText } from './pinAttempts';

const T0 = Date.parse('2026-12-16T09:00:00.000Z');
const TILL_TOKEN = 'd1.branch-ikeja.till-4.sig';

beforeEach(() => {
  localStorage.setItem(
    'quillon.device',
    JSON.stringify({ token: TILL_TOKEN, branchId: 'b-ikeja', branchName: 'Ikeja', tillName: 'Till 4' }),
  );
});

const load = async () => {
  const attempts = await import('./pinAttempts');
  const { tillStore } = await import('../desktop/tillStore');
  const { readDeviceView } = await import('../device/device');
  return { ...attempts, tillStore, tillId: readDeviceView().tillId };
};

describe('the wait after wrong PINs', () => {
  it.each([
    [4, 0],
    [5, 30_000],
    [6, 60_000],
    [7, 120_000],
    [9, 480_000],
    [10, 900_000],
    [40, 900_000],
  ])('after %i on the till is %i ms', (failures, wait) => {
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

describe('the count in the till’s store', () => {
  it('counts each person apart, waits on the till’s total, and a right PIN clears only its own person', async () => {
    const { recordPinFailure, readPinAttempts, clearPinFailures } = await load();
    for (let i = 1; i <= 4; i++) await recordPinFailure('manager', T0);
    // her own right PIN does not buy more guesses at the manager
    await recordPinFailure('cashier', T0);
    expect(await clearPinFailures('cashier', T0)).toEqual({ failures: 4, waitUntil: T0 + 30_000 });
    expect(await recordPinFailure('manager', T0 + 30_000)).toEqual({ failures: 5, waitUntil: T0 + 60_000 });
    expect(await readPinAttempts(T0 + 59_999)).toEqual({ failures: 5, waitUntil: T0 + 60_000 });
    expect(await readPinAttempts(T0 + 60_000)).toEqual({ failures: 5, waitUntil: 0 });
    expect(await recordPinFailure('cashier', T0 + 60_000)).toEqual({ failures: 6, waitUntil: T0 + 120_000 });
    expect(await clearPinFailures('manager', T0 + 120_000)).toEqual({ failures: 1, waitUntil: 0 });
  });

  it('keeps at most the longest wait and lets a count lapse a day after its last wrong PIN', async () => {
    const { recordPinFailure, readPinAttempts } = await load();
    for (let i = 0; i < 12; i++) await recordPinFailure('u1', T0);
    expect(await readPinAttempts(T0)).toEqual({ failures: 12, waitUntil: T0 + 900_000 });
    expect((await readPinAttempts(T0 + FORGET_AFTER_MS - 1)).failures).toBe(12);
    expect(await readPinAttempts(T0 + FORGET_AFTER_MS)).toEqual({ failures: 0, waitUntil: 0 });
  });

  it('refuses a check while the till waits, and runs checks one after the other', async () => {
    const { tryPin, recordPinFailure } = await load();
    for (let i = 0; i < 4; i++) await recordPinFailure('u1');
    let running = 0;
    let most = 0;
    const wrong = async () => {
      most = Math.max(most, ++running);
      await new Promise((r) => setTimeout(r, 0));
      running--;
      return null;
    };
    const outcomes = await Promise.all([tryPin('u2', wrong), tryPin('u3', wrong), tryPin('u2', async () => 'in')]);
    expect(most).toBe(1);
    expect(outcomes[0]).toMatchObject({ wrong: true, attempts: { failures: 5 } });
    expect(outcomes[1]).toMatchObject({ waiting: { failures: 5 } });
    expect(outcomes[2]).toMatchObject({ waiting: { failures: 5 } });
  });

  it('lives in part "cache", read by the till it was written for', async () => {
    const { recordPinFailure, tillStore, tillId, PIN_ATTEMPTS_KEY } = await load();
    await recordPinFailure('u1', T0);
    expect(await tillStore.get('cache', PIN_ATTEMPTS_KEY)).toEqual({
      till: tillId,
      people: { u1: { failures: 1, lastAt: T0 } },
      waitUntil: 0,
    });
  });
});

describe('reading a stored record', () => {
  const good = { failures: 2, lastAt: T0 - 1000 };
  it.each([
    ['another till', { till: 'till-9', people: { u1: good }, waitUntil: 0 }, {}, 0],
    [
      'a clock set back',
      { till: 'till-4', people: { u1: good }, waitUntil: T0 + 86_400_000 },
      { u1: good },
      T0 + 900_000,
    ],
    ['a count that is not a whole number', { till: 'till-4', people: { u1: { failures: 1.5, lastAt: T0 } } }, {}, 0],
    ['a wait that is not a number', { till: 'till-4', people: { u1: good }, waitUntil: 'later' }, { u1: good }, 0],
    [
      'a last wrong PIN in the future',
      { till: 'till-4', people: { u1: { failures: 1, lastAt: T0 + 9e9 } } },
      { u1: { failures: 1, lastAt: T0 } },
      0,
    ],
    ['people that are not an object', { till: 'till-4', people: [good] }, {}, 0],
    ['text', 'many', {}, 0],
  ])('reads %s safely', (_label, stored, people, waitUntil) => {
    expect(readAttemptsRecord(stored, 'till-4', T0)).toEqual({ till: 'till-4', people, waitUntil });
  });
});
