export { offlineCache, refreshOfflineCache } from './offlineCache';
export { offlineQueue, branchCode, tillCode, syncStatus, useSyncStatus } from './offlineQueue';
export type * from './records';
export type * from './queueRecords';
