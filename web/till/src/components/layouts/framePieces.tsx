// Pieces both layouts show: the connection chip, the offline banner, the person.
import { Icon } from '../ui';
import { useOfflineRouter, useOfflineSince, useOnline } from '../../lib/online';
import type { Session } from '../../lib/offline/records';
import { clockTime } from '../../utils/format/timeText';

export function ConnectionChip() {
  const online = useOnline();
  const since = useOfflineSince();
  return (
    <span className={online ? 'connection-chip' : 'connection-chip connection-chip-off'} role="status">
      <span className="connection-dot" aria-hidden="true" />
      {online ? 'Online' : since !== null ? `Offline since ${clockTime(new Date(since))}` : 'Offline'}
    </span>
  );
}

export function OfflineBanner() {
  const online = useOnline();
  const router = useOfflineRouter();
  if (online) return null;
  return (
    <div className="banner banner-offline" role="status">
      <Icon name="wifiOff" size={20} />
      <span> Offline. Sales are saved on this device and sync when the connection is back. </span>
      <a
        href="/pos/sync"
        onClick={(e) => {
          e.preventDefault();
          router.push('/pos/sync');
        }}
      >
        View Pending Sales
      </a>
    </div>
  );
}

export function PersonPill({ session, switchPerson }: { session: Session; switchPerson: (() => void) | null }) {
  const { name, initials, roleLabel } = session.user;
  const role = roleLabel.toLowerCase();
  const face = (
    <span className="person-initials" aria-hidden="true">
      {initials}
    </span>
  );
  if (!switchPerson) {
    return (
      <span className="person-pill" role="group" aria-label={`Signed in as ${name}, ${role}`}>
        {face}
        <span className="person-name">{name}</span>
      </span>
    );
  }
  return (
    <button
      type="button"
      className="person-pill person-pill-switch"
      aria-label={`Signed in as ${name}, ${role}. Switch person`}
      onClick={switchPerson}
    >
      {face}
      <span className="person-name">{name}</span>
      <span className="person-switch">· Switch</span>
    </button>
  );
}

/** The branch card's tile: initials of the branch name without the word "branch". */
export function branchInitials(name: string): string {
  const words = name.split(/\s+/).filter((w) => w !== '' && w.toLowerCase() !== 'branch');
  if (words.length === 0) return '';
  if (words.length === 1) return words[0].slice(0, 2).toUpperCase();
  return (words[0][0] + words[1][0]).toUpperCase();
}
