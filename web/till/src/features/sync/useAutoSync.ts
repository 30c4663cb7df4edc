// Sends the offline queue and prunes it whenever the frame allows it and the
// browser is online; never on a page that reports itself offline.
import { useEffect } from 'react';
import { offlineQueue } from '../../lib/offline/offlineQueue';
import { useOnline } from '../../lib/online';

export function useAutoSync(enabled: boolean): void {
  const online = useOnline();
  useEffect(() => {
    if (!enabled || !online) return;
    // Neither is awaited; a refusal by the server reaches the error reporter.
    void offlineQueue.sync();
    void offlineQueue.prune();
  }, [enabled, online]);
}
