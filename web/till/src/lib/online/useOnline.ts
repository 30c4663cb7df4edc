// The browser's online flag, and since when the page has been offline.
import { useSyncExternalStore } from 'react';

function subscribe(listener: () => void): () => void {
  globalThis.addEventListener('online', listener);
  globalThis.addEventListener('offline', listener);
  return () => {
    globalThis.removeEventListener('online', listener);
    globalThis.removeEventListener('offline', listener);
  };
}

const isOnline = () => globalThis.navigator?.onLine !== false;

/** The static render counts as online. */
export function useOnline(): boolean {
  return useSyncExternalStore(subscribe, isOnline, () => true);
}

// One time per page: set when the page loads offline, when "offline" fires,
// or on first read while offline; cleared by "online".
let offlineSince: number | null = null;
let watching = false;

function watch(): void {
  if (watching || typeof globalThis.addEventListener !== 'function') return;
  watching = true;
  if (!isOnline()) offlineSince = Date.now();
  globalThis.addEventListener('offline', () => {
    offlineSince = Date.now();
  });
  globalThis.addEventListener('online', () => {
    offlineSince = null;
  });
}

export function readOfflineSince(): number | null {
  watch();
  if (!isOnline() && offlineSince === null) offlineSince = Date.now();
  return isOnline() ? null : offlineSince;
}

if (typeof window !== 'undefined') watch();

export function useOfflineSince(): number | null {
  return useSyncExternalStore(subscribe, readOfflineSince, () => null);
}
