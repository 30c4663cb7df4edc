// Wrong PINs typed on this till, kept in the till's store so that every page
// load and both origins see the same count, and shared by the offline sign-in
// and the locked till. Each person's wrong PINs are counted apart, and only
// that person's right PIN or password clears them: signing in as oneself must
// not buy more guesses at somebody else. The till's count is the sum of what
// is still counted; once it reaches five, every further wrong PIN makes PIN
// entry wait, for everyone, 30 seconds at first and twice as long each time,
// never more than 15 minutes. A person's count lapses a day after their last
// wrong PIN, so one forgotten slip cannot slow the till for good.
import { useEffect, useState } from 'react';
import { readDeviceView, restoreDevice } from '../device/device';
import { tillStore } from '../desktop/tillStore';
import { authRules } from './authRules';

export const PIN_ATTEMPTS_KEY = 'pin-attempts';
export const FIRST_WAIT_MS = 30_000;
export const LONGEST_WAIT_MS = 15 * 60_000;
export const FORGET_AFTER_MS = 24 * 3_600_000;

export interface PinAttempts {
  /** Wrong PINs still counted on this till, everyone's together. */
  failures: number;
  /** Epoch milliseconds until which PIN entry waits; 0 when it does not. */
  waitUntil: number;
}

/** The stored record, in part "cache" under "pin-attempts". */
export interface PinAttemptsRecord {
  till: string;
  people: Record<string, { failures: number; lastAt: number }>;
  waitUntil: number;
}

const NONE: PinAttempts = { failures: 0, waitUntil: 0 };

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v > 0;

/** Reads a stored record for this till; what does not fit counts as nothing. */
export function readAttemptsRecord(value: unknown, tillId: string, now: number): PinAttemptsRecord {
  const record: PinAttemptsRecord = { till: tillId, people: {}, waitUntil: 0 };
  if (!isObject(value) || value.till !== tillId) return record;
  if (isObject(value.people)) {
    for (const [id, entry] of Object.entries(value.people)) {
      if (!isObject(entry) || !isCount(entry.failures) || typeof entry.lastAt !== 'number') continue;
      // a clock set back must not keep a count alive for longer than a day
      const lastAt = Math.min(entry.lastAt, now);
      if (lastAt > now - FORGET_AFTER_MS) record.people[id] = { failures: entry.failures, lastAt };
    }
  }
  const until = typeof value.waitUntil === 'number' && Number.isFinite(value.waitUntil) ? value.waitUntil : 0;
  // nor stretch a wait past its longest
  record.waitUntil = until > now ? Math.min(until, now + LONGEST_WAIT_MS) : 0;
  return record;
}

const total = (record: PinAttemptsRecord) => Object.values(record.people).reduce((n, p) => n + p.failures, 0);
const summary = (record: PinAttemptsRecord): PinAttempts => ({ failures: total(record), waitUntil: record.waitUntil });

/** The wait that follows this many wrong PINs on the till. */
export function waitAfter(failures: number): number {
  if (failures < authRules.codeAttempts) return 0;
  return Math.min(FIRST_WAIT_MS * 2 ** (failures - authRules.codeAttempts), LONGEST_WAIT_MS);
}

// One change at a time, so two checks can never both read the count before either writes it.
let queue: Promise<unknown> = Promise.resolve();
function inTurn<T>(task: () => Promise<T>): Promise<T> {
  const run = queue.then(task);
  queue = run.catch(() => {});
  return run;
}

async function currentTill(): Promise<string> {
  await restoreDevice();
  return readDeviceView().tillId;
}

async function load(now: number): Promise<PinAttemptsRecord> {
  const tillId = await currentTill();
  return readAttemptsRecord(await tillStore.get('cache', PIN_ATTEMPTS_KEY), tillId, now);
}

export async function readPinAttempts(now: number = Date.now()): Promise<PinAttempts> {
  return summary(await load(now));
}

async function fail(userId: string, now: number): Promise<PinAttempts> {
  const record = await load(now);
  record.people[userId] = { failures: (record.people[userId]?.failures ?? 0) + 1, lastAt: now };
  const wait = waitAfter(total(record));
  if (wait > 0) record.waitUntil = Math.max(record.waitUntil, now + wait);
  await tillStore.set('cache', PIN_ATTEMPTS_KEY, record);
  return summary(record);
}

export function recordPinFailure(userId: string, now: number = Date.now()): Promise<PinAttempts> {
  return inTurn(() => fail(userId, now));
}

async function clear(userId: string, now: number): Promise<PinAttempts> {
  const record = await load(now);
  if (!(userId in record.people)) return summary(record);
  delete record.people[userId];
  await tillStore.set('cache', PIN_ATTEMPTS_KEY, record);
  return summary(record);
}

/** That person's PIN or password was accepted: only their own wrong PINs are forgotten. */
export function clearPinFailures(userId: string, now: number = Date.now()): Promise<PinAttempts> {
  return inTurn(() => clear(userId, now));
}

export type PinTry<T> =
  { answer: T; attempts: PinAttempts } | { wrong: true; attempts: PinAttempts } | { waiting: PinAttempts };

/**
 * Runs one PIN check for the person unless the till is waiting, and counts
 * its outcome: `check` answers null for a wrong PIN, and `accepted` tells an
 * answer that let the person in from one that did not check the PIN at all.
 * The wait is kept here, not only by a disabled keypad, and checks run one
 * after the other.
 */
export function tryPin<T>(
  userId: string,
  check: () => Promise<T | null>,
  accepted: (answer: T) => boolean = () => true,
): Promise<PinTry<T>> {
  return inTurn(async () => {
    const before = await load(Date.now());
    if (before.waitUntil > Date.now()) return { waiting: summary(before) };
    const result = await check().catch(() => null);
    if (result === null) return { wrong: true as const, attempts: await fail(userId, Date.now()) };
    return { answer: result, attempts: accepted(result) ? await clear(userId, Date.now()) : summary(before) };
  });
}

/** "30 seconds", "1 minute", "8 minutes": how long a wait still has to run. */
export function waitText(ms: number): string {
  if (ms <= 60_000) {
    const seconds = Math.max(1, Math.ceil(ms / 1000));
    return `${seconds} ${seconds === 1 ? 'second' : 'seconds'}`;
  }
  const minutes = Math.ceil(ms / 60_000);
  return `${minutes} ${minutes === 1 ? 'minute' : 'minutes'}`;
}

export interface PinAttemptsState extends PinAttempts {
  /** True while PIN entry waits; turns false by itself when the wait is over. */
  waiting: boolean;
  /** How long the wait still has to run, brought up to date each second. */
  waitLeftMs: number;
  /** Checks a PIN for the person through `tryPin` and shows the count that follows. */
  attempt<T>(userId: string, check: () => Promise<T | null>, accepted?: (answer: T) => boolean): Promise<PinTry<T>>;
}

export function usePinAttempts(): PinAttemptsState {
  // the count shows once read from the store; until then `tryPin` still keeps any wait
  const [state, setState] = useState({ now: 0, ...NONE });
  const waiting = state.waitUntil > state.now;

  const { waitUntil } = state;
  useEffect(() => {
    let live = true;
    void readPinAttempts().then((read) => live && setState({ now: Date.now(), ...read }));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!waiting) return;
    // The wait's text counts down by the second: wake whenever its whole
    // seconds change, until the wait is over.
    let timer: ReturnType<typeof setTimeout>;
    const next = (now: number) => {
      timer = setTimeout(tick, (waitUntil - now) % 1000 || 1000);
    };
    const tick = () => {
      const now = Date.now();
      setState((s) => ({ ...s, now }));
      if (now < waitUntil) next(now);
    };
    next(Date.now());
    return () => clearTimeout(timer);
  }, [waiting, waitUntil]);

  return {
    failures: state.failures,
    waitUntil: state.waitUntil,
    waiting,
    waitLeftMs: waiting ? state.waitUntil - state.now : 0,
    async attempt(userId, check, accepted) {
      const outcome = await tryPin(userId, check, accepted);
      const attempts = 'waiting' in outcome ? outcome.waiting : outcome.attempts;
      setState({ now: Date.now(), ...attempts });
      return outcome;
    },
  };
}
