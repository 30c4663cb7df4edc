// The idle lock the signed-in frame runs on a shared till of the user's branches.
import { useEffect, useRef } from 'react';
import { authRules } from '../../lib/session';
import { startIdleTimer } from '../../lib/session/idleTimer';

export const IDLE_LOCK_MS = authRules.idleLockMinutes * 60_000;

/** While `active`, runs `lockTill` (as it is at that moment) after two idle minutes. */
export function useIdleLock(active: boolean, lockTill: () => void): void {
  const latest = useRef(lockTill);
  useEffect(() => {
    latest.current = lockTill;
  }, [lockTill]);
  useEffect(() => {
    if (!active) return;
    return startIdleTimer(window, IDLE_LOCK_MS, () => latest.current());
  }, [active]);
}
