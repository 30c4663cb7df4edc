// Offline, every change of page is a full document load from the asset table.
import { useMemo } from 'react';
import { useNavigate } from 'react-router';

export interface OfflineRouter {
  push(address: string): void;
  replace(address: string): void;
}

// The address this document is already leaving for. Asking for it again would
// cancel the load under way and start another (a second press, an effect run
// twice); a document shown again from the back-forward cache is not leaving.
let leavingFor: string | null = null;
globalThis.addEventListener?.('pageshow', () => {
  leavingFor = null;
});

function leave(address: string, how: 'assign' | 'replace'): void {
  if (leavingFor === address) return;
  leavingFor = address;
  if (how === 'assign') globalThis.location.assign(address);
  else globalThis.location.replace(address);
}

export function useOfflineRouter(): OfflineRouter {
  const navigate = useNavigate();
  return useMemo(
    () => ({
      push(address) {
        if (globalThis.navigator?.onLine === false) leave(address, 'assign');
        else void navigate(address);
      },
      replace(address) {
        if (globalThis.navigator?.onLine === false) leave(address, 'replace');
        else void navigate(address, { replace: true });
      },
    }),
    [navigate],
  );
}
