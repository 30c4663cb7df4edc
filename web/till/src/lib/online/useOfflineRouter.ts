// Offline, every change of page is a full document load from the asset table.
import { useMemo } from 'react';
import { useNavigate } from 'react-router';

export interface OfflineRouter {
  push(address: string): void;
  replace(address: string): void;
}

export function useOfflineRouter(): OfflineRouter {
  const navigate = useNavigate();
  return useMemo(
    () => ({
      push(address) {
        if (globalThis.navigator?.onLine === false) globalThis.location.assign(address);
        else void navigate(address);
      },
      replace(address) {
        if (globalThis.navigator?.onLine === false) globalThis.location.replace(address);
        else void navigate(address, { replace: true });
      },
    }),
    [navigate],
  );
}
