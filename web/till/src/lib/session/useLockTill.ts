import { useCallback } from 'react';
import { useOfflineRouter } from '../online/useOfflineRouter';
import { useAuth } from './AuthProvider';
import { saveReturnTo } from './returnTo';

/** Locks the till: remembers this page for its user, marks the session locked, opens /locked. */
export function useLockTill(branchId: string | null): () => void {
  const { session, lock } = useAuth();
  const router = useOfflineRouter();
  const userId = session?.user.id ?? null;
  return useCallback(() => {
    if (userId !== null) saveReturnTo(location.pathname + location.search, userId, branchId);
    lock();
    router.replace('/locked');
  }, [userId, branchId, lock, router]);
}
