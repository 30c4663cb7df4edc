// This origin's own database: the store outside the desktop program and the
// fall-back for a desktop call that fails. It never rejects.
import type { StorePart } from './desktopBridge';

const DB_NAME = 'qln-till';
const OBJECT_STORES = ['queue', 'cache'] as const;

let opened: Promise<IDBDatabase | null> | null = null;

function openDatabase(): Promise<IDBDatabase | null> {
  opened ??= new Promise((resolve) => {
    try {
      const idb = globalThis.indexedDB;
      if (!idb) return resolve(null);
      const request = idb.open(DB_NAME, 1);
      request.onupgradeneeded = () => {
        for (const name of OBJECT_STORES) {
          if (!request.result.objectStoreNames.contains(name)) request.result.createObjectStore(name);
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
  return opened;
}

async function read<T>(
  part: StorePart,
  make: (store: IDBObjectStore) => IDBRequest,
  fallback: T,
  map: (result: unknown) => T,
): Promise<T> {
  const db = await openDatabase();
  if (!db) return fallback;
  return new Promise((resolve) => {
    try {
      const request = make(db.transaction(part, 'readonly').objectStore(part));
      request.onsuccess = () => resolve(map(request.result));
      request.onerror = () => resolve(fallback);
    } catch {
      resolve(fallback);
    }
  });
}

async function write(part: StorePart, make: (store: IDBObjectStore) => IDBRequest): Promise<void> {
  const db = await openDatabase();
  if (!db) return;
  return new Promise((resolve) => {
    try {
      const tx = db.transaction(part, 'readwrite');
      make(tx.objectStore(part));
      tx.oncomplete = () => resolve();
      tx.onerror = () => resolve();
      tx.onabort = () => resolve();
    } catch {
      resolve();
    }
  });
}

const absentForNull = (value: unknown) => (value === null ? undefined : value);

export const browserStore = {
  get: (part: StorePart, key: IDBValidKey) => read(part, (s) => s.get(key), undefined as unknown, absentForNull),
  set: (part: StorePart, key: string, value: unknown) => write(part, (s) => s.put(value, key)),
  delete: (part: StorePart, key: string) => write(part, (s) => s.delete(key)),
  all: (part: StorePart) =>
    read(
      part,
      (s) => s.getAll(),
      [] as unknown[],
      (r) => r as unknown[],
    ),
  keys: async (part: StorePart) => (await browserStore.rawKeys(part)).map((k) => String(k)),
  /** Keys as stored (a number stays a number), for reading their values back. */
  rawKeys: (part: StorePart) =>
    read(
      part,
      (s) => s.getAllKeys(),
      [] as IDBValidKey[],
      (r) => r as IDBValidKey[],
    ),
};
