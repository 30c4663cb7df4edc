// The current session as the web view's own storage keeps it: local storage
// when the user chose "Keep me signed in", session storage otherwise.
import type { Session } from '../offline/records';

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

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown) => (typeof v === 'string' ? v : '');
const texts = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

// Brings a parsed session to the shape the pages rely on, so a record written
// by another version, or tampered with, cannot break every page load. Null
// when it has no user id.
export function normaliseSession(value: unknown): Session | null {
  if (!isObject(value) || !isObject(value.user)) return null;
  const user = value.user;
  if (typeof user.id !== 'string' || user.id === '') return null;
  const branch = isObject(value.branch) && typeof value.branch.id === 'string' ? value.branch : null;
  const limits = isObject(value.limits) ? value.limits : {};
  return {
    ...value,
    user: {
      ...user,
      id: user.id,
      name: text(user.name),
      initials: text(user.initials),
      role: text(user.role),
      roleLabel: text(user.roleLabel),
      branchIds: texts(user.branchIds),
      needsTwoStep: user.needsTwoStep === true,
    },
    branch: branch && {
      ...branch,
      id: branch.id as string,
      name: text(branch.name),
      live: branch.live === true,
      kind: text(branch.kind) || 'community',
      pharmacistOnDuty: branch.pharmacistOnDuty === true,
    },
    permissions: texts(value.permissions),
    onDuty: value.onDuty === true,
    // An absent limit is "no limit", not 0: read as 0 it would send every discount to a manager.
    limits: {
      ...(typeof limits.discountPct === 'number' && { discountPct: limits.discountPct }),
      ...(typeof limits.discountKobo === 'number' && { discountKobo: limits.discountKobo }),
    },
    needsStepUp: value.needsStepUp === true,
  } as Session;
}

type Read = { found: HeldSession } | { removeAndGoOn: true } | { stop: true };

function readOne(text: string, keep: boolean): Read {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { stop: true };
  }
  const session = isObject(parsed) ? normaliseSession(parsed.session) : null;
  if (!session) return { removeAndGoOn: true };
  // A lock flag of the wrong type counts as locked: the next person must use a PIN.
  const locked = isObject(parsed) && parsed.locked !== false;
  // Any mark counts: the server's answer must never replace a PIN sign-in.
  const offlinePin = isObject(parsed) && parsed.offlinePin !== undefined && parsed.offlinePin !== false;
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
    const read = readOne(raw, keep);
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
