import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, vi } from 'vitest';

// Every test is a fresh page: new modules, an empty browser database, empty
// local storage and no desktop program unless the test puts one in.
beforeEach(() => {
  vi.resetModules();
  globalThis.indexedDB = new IDBFactory();
  globalThis.localStorage?.clear();
  delete (globalThis as Record<string, unknown>).isQuillonDesktop;
  delete (globalThis as Record<string, unknown>).quillonShell;
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.useRealTimers();
});
