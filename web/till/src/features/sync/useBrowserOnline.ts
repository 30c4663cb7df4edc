// The browser's online flag, following its "online" and "offline" events.
import { useSyncExternalStore } from 'react';

function subscribe(listener: () => void): () => void {
  window.addEventListener('online', listener);
  window.addEventListener('offline', listener);
  return () => {
    window.removeEventListener('online', listener);
    window.removeEventListener('offline', listener);
  };
}

const onLine = () => globalThis.navigator?.onLine !== false;

export const useBrowserOnline = () => useSyncExternalStore(subscribe, onLine, () => true);
