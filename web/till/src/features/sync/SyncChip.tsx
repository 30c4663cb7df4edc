// The chip in the counter's till row: online or not, and how many sales wait.
import { useSyncStatus } from '../../lib/offline/offlineQueue';
import { chipDotOff, chipText } from './syncTexts';
import { useOnline } from '../../lib/online';
import './sync.css';

export function SyncChip() {
  const online = useOnline();
  const status = useSyncStatus();
  return (
    <a href="/pos/sync" className="sync-chip" aria-label="Offline sync">
      <span className={chipDotOff(online, status) ? 'sync-dot sync-dot-off' : 'sync-dot'} aria-hidden="true" />
      {chipText(online, status)}
    </a>
  );
}
