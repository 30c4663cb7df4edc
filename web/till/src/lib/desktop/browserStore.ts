// This origin's own database: the store outside the desktop program and the
// fall-back for a desktop call that fails. Its plain calls never reject;
// `strict` rejects where a record must not be lost quietly.
import { DesktopError, type StorePart } from './desktopBridge';

const DB_NAME = 'qln-till';
const OBJECT_STORES = ['queue', 'cache'] as const;
const STORE_FAILED_MESSAGE = "This PC couldn't read or save the till's offline data.";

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

const failed = () => new DesktopError('store_failed', STORE_FAILED_MESSAGE);

async function read(part: StorePart, make: (store: IDBObjectStore) => IDBRequest): Promise<unknown> {
  const db = await openDatabase();
  if (!db) throw failed();
  return new Promise((resolve, reject) => {
    try {
      const request = make(db.transaction(part, 'readonly').objectStore(part));
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(failed());
    } catch {
      reject(failed());
    }
  });
}

async function write(part: StorePart, make: (store: IDBObjectStore) => IDBRequest): Promise<void> {
  const db = await openDatabase();
  if (!db) throw failed();
  return new Promise((resolve, reject) => {
    try {
      const tx = db.transaction(part, 'readwrite');
      make(tx.objectStore(part));
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(failed());
      tx.onabort = () => reject(failed());
    } catch {
      reject(failed());
    }
  });
}

const absentForNull = (value: unknown) => (value === null ? undefined : value);
const or =
  <T>(fallback: T) =>
  () =>
    fallback;

export const browserStore = {
  get: (part: StorePart, key: IDBValidKey) => browserStore.strict.get(part, key).catch(or(undefined)),
  set: (part: StorePart, key: string, value: unknown) => browserStore.strict.set(part, key, value).catch(or(undefined)),
  delete: (part: StorePart, key: string) => write(part, (s) => s.delete(key)).catch(or(undefined)),
  all: (part: StorePart) => read(part, (s) => s.getAll()).then((r) => r as unknown[], or([] as unknown[])),
  keys: async (part: StorePart) => (await browserStore.rawKeys(part)).map((k) => String(k)),
  /** Keys as stored (a number stays a number), for reading their values back. */
  rawKeys: (part: StorePart) =>
    read(part, (s) => s.getAllKeys()).then((r) => r as IDBValidKey[], or([] as IDBValidKey[])),
  /** Rejects with "store_failed" when the database is missing or refuses the call. */
  strict: {
    get: async (part: StorePart, key: IDBValidKey) => absentForNull(await read(part, (s) => s.get(key))),
    set: (part: StorePart, key: string, value: unknown) => write(part, (s) => s.put(value, key)),
  },
};
