// The pages' durable key-value store: the desktop program's offline store when
// the page runs inside it (shared by the local pages and the hosted app), else
// this origin's browser database.
import { browserStore } from './browserStore';
import { desktopBridge, type StoreEntry, type StorePart } from './desktopBridge';

export const MOVE_MARKER = 'moved-from-browser';

let moveRun: Promise<void> | null = null;
let moveDone = false;

async function runMove(): Promise<void> {
  if (await desktopBridge.store.get('local', MOVE_MARKER)) return;
  for (const part of ['queue', 'cache'] as const) {
    const present = new Set(await desktopBridge.store.keys(part));
    const entries: StoreEntry[] = [];
    for (const rawKey of await browserStore.rawKeys(part)) {
      const key = String(rawKey);
      if (present.has(key)) continue;
      const value = await browserStore.get(part, rawKey);
      if (value !== undefined) entries.push([key, value]);
    }
    if (entries.length > 0) await desktopBridge.store.setMany(part, entries);
  }
  await desktopBridge.store.set('local', MOVE_MARKER, new Date().toISOString());
}

/** Moves what a browser-only version left behind into the desktop store, once. Never rejects. */
export function moveFromBrowser(): Promise<void> {
  if (moveDone) return Promise.resolve();
  if (!moveRun) {
    const run: Promise<void> = runMove().then(
      () => {
        moveDone = true;
      },
      () => {
        // Forget the failed run so the next call tries again.
        if (moveRun === run) moveRun = null;
      },
    );
    moveRun = run;
  }
  return moveRun;
}

async function choose<T>(onDesktop: () => Promise<T>, inBrowser: () => Promise<T>): Promise<T> {
  if (!desktopBridge.available()) return inBrowser();
  await moveFromBrowser();
  try {
    return await onDesktop();
  } catch {
    return inBrowser();
  }
}

export const tillStore = {
  get: (part: StorePart, key: string): Promise<unknown> =>
    choose(
      () => desktopBridge.store.get(part, key),
      () => browserStore.get(part, key),
    ),
  set: (part: StorePart, key: string, value: unknown): Promise<void> =>
    choose(
      async () => void (await desktopBridge.store.set(part, key, value)),
      () => browserStore.set(part, key, value),
    ),
  delete: (part: StorePart, key: string): Promise<void> =>
    choose(
      async () => void (await desktopBridge.store.delete(part, key)),
      () => browserStore.delete(part, key),
    ),
  all: (part: StorePart): Promise<unknown[]> =>
    choose(
      () => desktopBridge.store.all(part),
      () => browserStore.all(part),
    ),
  keys: (part: StorePart): Promise<string[]> =>
    choose(
      () => desktopBridge.store.keys(part),
      () => browserStore.keys(part),
    ),
};

/**
 * For records that only count once they reach the shared store (queued sales
 * and their numbering). Inside the desktop program a failed call rejects with
 * its DesktopError instead of landing in this origin's browser database, which
 * the other origin never reads; outside it the browser database rejects the
 * same way when it cannot keep the record (none, full, aborted).
 */
export const durableStore = {
  async get(part: StorePart, key: string): Promise<unknown> {
    if (!desktopBridge.available()) return browserStore.strict.get(part, key);
    await moveFromBrowser();
    return desktopBridge.store.get(part, key);
  },
  async set(part: StorePart, key: string, value: unknown): Promise<void> {
    if (!desktopBridge.available()) return browserStore.strict.set(part, key, value);
    await moveFromBrowser();
    await desktopBridge.store.set(part, key, value);
  },
};
