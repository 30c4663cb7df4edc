// The current session as the web view's own storage keeps it: local storage
// when the user chose "Keep me signed in", session storage otherwise.
import * as v from 'valibot';
import type { Session } from '../offline/records';
import { StoredSessionSchema } from '../records/stored';
import { reportStoredFault } from '../records/storedRead';

export const SESSION_KEY = 'qln-session';
export const SIGNED_OUT_KEY = 'qln-cc-signed-out';
export const DEVICE_TICKET_KEY = 'qln-device-ticket';
export const DEVICE_REMOVED_KEY = 'qln-device-removed';

export interface StoredSession {
  session: Session;
  locked: boolean;
  /**
   * Signed in on this till by a PIN checked against the cached credential:
   * the server knows nothing of it, so its answers never replace it.
   */
  offlinePin?: boolean;
}

/** A stored session with the storage it lives in (`keep` true for local storage). */
export interface HeldSession extends StoredSession {
  keep: boolean;
}

type Storages = { local: Storage | null; session: Storage | null };

function storages(): Storages {
  const pick = (name: 'localStorage' | 'sessionStorage') => {
    try {
      return (globalThis as unknown as Record<string, Storage | undefined>)[name] ?? null;
    } catch {
      return null;
    }
  };
  return { local: pick('localStorage'), session: pick('sessionStorage') };
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

type Read = { found: HeldSession } | { removeAndGoOn: true } | { stop: true };

function readOne(text: string, keep: boolean, where: string): Read {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { stop: true };
  }
  const read = v.safeParse(StoredSessionSchema, parsed);
  if (!read.success) {
    reportStoredFault(where, `Stored session ${where} is no session: ${v.summarize(read.issues)}`);
    return { removeAndGoOn: true };
  }
  const { session, locked, offlinePin } = read.output;
  return { found: { session, locked, keep, ...(offlinePin && { offlinePin }) } };
}

/** Reads local storage, then session storage (one pass; no caching here). */
export function readStoredSession(): HeldSession | null {
  const { local, session } = storages();
  for (const [storage, keep] of [
    [local, true],
    [session, false],
  ] as const) {
    let raw: string | null;
    try {
      raw = storage?.getItem(SESSION_KEY) ?? null;
    } catch {
      raw = null;
    }
    if (raw === null) continue;
    const read = readOne(raw, keep, `${keep ? 'localStorage' : 'sessionStorage'} ${SESSION_KEY}`);
    if ('found' in read) return read.found;
    if ('stop' in read) return null;
    try {
      storage?.removeItem(SESSION_KEY);
    } catch {
      // ignored
    }
  }
  return null;
}

/** Writes the value to the storage `keep` names, after removing it from both. */
export function writeStoredSession(value: HeldSession | null): void {
  const { local, session } = storages();
  for (const storage of [local, session]) {
    try {
      storage?.removeItem(SESSION_KEY);
    } catch {
      // ignored
    }
  }
  if (!value) return;
  try {
    const stored: StoredSession = { session: value.session, locked: value.locked };
    if (value.offlinePin) stored.offlinePin = true;
    (value.keep ? local : session)?.setItem(SESSION_KEY, JSON.stringify(stored));
  } catch {
    // the session then lives in page memory only
  }
}

// Page memory: read once per page load, then kept here.
let held: HeldSession | null | undefined;
const listeners = new Set<() => void>();

export const sessionStore = {
  get(): HeldSession | null {
    if (held === undefined) held = readStoredSession();
    return held;
  },
  set(value: HeldSession | null): void {
    held = value;
    writeStoredSession(value);
    for (const listener of [...listeners]) listener();
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

function setNote(storage: 'localStorage' | 'sessionStorage', key: string, value: string): void {
  try {
    globalThis[storage]?.setItem(key, value);
  } catch {
    // ignored
  }
}

/** The notes kept beside the session for the hosted sign-in. */
export const sessionNotes = {
  signedOut: (reason: 'idle' | 'session_ended') => setNote('sessionStorage', SIGNED_OUT_KEY, reason),
  deviceTicket: (ticket: unknown, keep: boolean) =>
    setNote('localStorage', DEVICE_TICKET_KEY, JSON.stringify({ ticket, keep })),
  deviceRemoved: (removedBy: string | null, device: string | null) =>
    setNote('sessionStorage', DEVICE_REMOVED_KEY, JSON.stringify({ removedBy, device })),
  readDeviceTicket(): { ticket: string; keep: boolean } | null {
    try {
      const note: unknown = JSON.parse(globalThis.localStorage?.getItem(DEVICE_TICKET_KEY) ?? 'null');
      if (!isObject(note) || typeof note.ticket !== 'string' || note.ticket === '') return null;
      return { ticket: note.ticket, keep: note.keep === true };
    } catch {
      return null;
    }
  },
  clearDeviceTicket(): void {
    try {
      globalThis.localStorage?.removeItem(DEVICE_TICKET_KEY);
    } catch {
      // ignored
    }
  },
  readDeviceRemoved(): { removedBy: string | null; device: string | null } | null {
    try {
      const raw = globalThis.sessionStorage?.getItem(DEVICE_REMOVED_KEY);
      if (!raw) return null;
      const note: unknown = JSON.parse(raw);
      if (!isObject(note)) return null;
      const orNull = (v: unknown) => (typeof v === 'string' ? v : null);
      return { removedBy: orNull(note.removedBy), device: orNull(note.device) };
    } catch {
      return null;
    }
  },
  clearDeviceRemoved(): void {
    try {
      globalThis.sessionStorage?.removeItem(DEVICE_REMOVED_KEY);
    } catch {
      // ignored
    }
  },
};

/** Raised on the window when the server refused a PIN session's request for want of a sign-in. */
export const PASSWORD_NEEDED_EVENT = 'qln:password-needed';

/**
 * Ends the session after an "unauthenticated" failure, keeping the reason for
 * the sign-in page. A PIN sign-in never had a cookie for the server to find,
 * so the answer says nothing about it: the session stays, and the page is
 * told that only a password sign-in opens what the server holds.
 */
export function endSession(details: unknown): void {
  if (sessionStore.get()?.offlinePin) {
    globalThis.dispatchEvent?.(new Event(PASSWORD_NEEDED_EVENT));
    return;
  }
  const d = isObject(details) ? details : {};
  if (d.reason === 'device_removed') {
    sessionNotes.deviceRemoved(
      typeof d.removedBy === 'string' ? d.removedBy : null,
      typeof d.device === 'string' ? d.device : null,
    );
  }
  if (d.reason === 'idle' || d.reason === 'session_ended') sessionNotes.signedOut(d.reason);
  if (sessionStore.get()) sessionStore.set(null);
}
