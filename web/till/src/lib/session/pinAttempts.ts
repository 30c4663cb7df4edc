// Wrong PINs typed on this till, counted in the page's storage across page
// loads and shared by the offline sign-in and the locked till. After five in
// a row PIN entry waits, 30 seconds at first and twice as long after each
// further wrong PIN, never more than 15 minutes; a right PIN or a password
// sign-in clears the count. So a 4-digit PIN cannot be found by trying them
// all, and the till never locks everyone out for good.
import { useEffect, useState } from 'react';
import { authRules } from './authRules';

export const PIN_ATTEMPTS_KEY = 'qln-pin-attempts';
export const FIRST_WAIT_MS = 30_000;
export const LONGEST_WAIT_MS = 15 * 60_000;

export interface PinAttempts {
  /** Wrong PINs in a row on this till. */
  failures: number;
  /** Epoch milliseconds until which PIN entry waits; 0 when it does not. */
  waitUntil: number;
}

const NONE: PinAttempts = { failures: 0, waitUntil: 0 };

// Carries the count for the rest of the page when local storage fails.
let inMemory: string | null = null;

function readText(): string | null {
  try {
    return globalThis.localStorage?.getItem(PIN_ATTEMPTS_KEY) ?? inMemory;
  } catch {
    return inMemory;
  }
}

function writeText(text: string | null): void {
  inMemory = text;
  try {
    if (text === null) globalThis.localStorage?.removeItem(PIN_ATTEMPTS_KEY);
    else globalThis.localStorage?.setItem(PIN_ATTEMPTS_KEY, text);
  } catch {
    // page memory carries it
  }
}

/** The wait that follows this many wrong PINs in a row. */
export function waitAfter(failures: number): number {
  if (failures < authRules.codeAttempts) return 0;
  return Math.min(FIRST_WAIT_MS * 2 ** (failures - authRules.codeAttempts), LONGEST_WAIT_MS);
}

export function readPinAttempts(tillId: string, now: number = Date.now()): PinAttempts {
  let stored: unknown;
  try {
    stored = JSON.parse(readText() ?? 'null');
  } catch {
    stored = null;
  }
  if (stored === null || typeof stored !== 'object') return NONE;
  const { till, failures, waitUntil } = stored as Record<string, unknown>;
  if (till !== tillId || typeof failures !== 'number' || !Number.isInteger(failures) || failures < 0) return NONE;
  const until = typeof waitUntil === 'number' && Number.isFinite(waitUntil) ? waitUntil : 0;
  // A clock set back must not stretch the wait past its longest.
  return { failures, waitUntil: until > now ? Math.min(until, now + LONGEST_WAIT_MS) : 0 };
}

export function recordPinFailure(tillId: string, now: number = Date.now()): PinAttempts {
  const failures = readPinAttempts(tillId, now).failures + 1;
  const wait = waitAfter(failures);
  const next = { failures, waitUntil: wait > 0 ? now + wait : 0 };
  writeText(JSON.stringify({ till: tillId, ...next }));
  return next;
}

export function clearPinFailures(): void {
  writeText(null);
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
  /** Counts one wrong PIN and answers the count and wait that follow. */
  fail(): PinAttempts;
  clear(): void;
}

export function usePinAttempts(tillId: string): PinAttemptsState {
  const [state, setState] = useState(() => ({ tillId, now: Date.now(), ...readPinAttempts(tillId) }));
  // The till is known only once the device record is restored.
  if (state.tillId !== tillId) setState({ tillId, now: state.now, ...readPinAttempts(tillId, state.now) });
  const waiting = state.waitUntil > state.now;

  const { waitUntil } = state;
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
    fail() {
      const now = Date.now();
      const next = recordPinFailure(tillId, now);
      setState({ tillId, now, ...next });
      return next;
    },
    clear() {
      clearPinFailures();
      setState({ tillId, now: Date.now(), ...NONE });
    },
  };
}
