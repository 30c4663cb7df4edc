// Locking the till: remember the page for its user, mark the session locked,
// go to the locked page. The frame runs it on idle and offers it as "Switch User".
import { useCallback, useEffect, useRef } from 'react';
import { useLocation } from 'react-router';
import { startIdleTimer } from '../../lib/session/idleTimer';
import { tillLockApplies } from '../../lib/session/lockCondition';
import { useDevice } from '../../lib/device/device';
import { useOfflineRouter } from '../../lib/online';
import { authRules, saveReturnTo, useAuth } from '../../lib/session';

export const IDLE_LOCK_MS = authRules.idleLockMinutes * 60_000;

/** `lockTill` for the session shown; `branchId` is the branch the frame shows. */
export function useLockTill(branchId?: string | null): () => void {
  const { session, lock } = useAuth();
  const router = useOfflineRouter();
  const { pathname, search } = useLocation();
  return useCallback(() => {
    if (!session) return;
    saveReturnTo(pathname + search, session.user.id, branchId ?? session.branch?.id ?? null);
    lock();
    router.replace('/locked');
  }, [session, lock, router, branchId, pathname, search]);
}

/** Locks after two idle minutes, only on a shared till of the user's branches. */
export function useIdleLock(lockTill: () => void): void {
  const { session } = useAuth();
  const device = useDevice();
  const applies = tillLockApplies(session, device);
  const latest = useRef(lockTill);
  useEffect(() => {
    latest.current = lockTill;
  }, [lockTill]);
  useEffect(() => {
    if (!applies) return;
    return startIdleTimer(window, IDLE_LOCK_MS, () => latest.current());
  }, [applies]);
}
