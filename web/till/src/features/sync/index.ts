// The sync feature: the counter's chip, the sync page and the automatic sync.
export { SyncChip } from './SyncChip';
export { SyncClashes } from './SyncClashes';
export { useAutoSync } from './useAutoSync';
