export { readOfflineSince, useOfflineSince, useOnline } from './useOnline';
export { useOfflineRouter, type OfflineRouter } from './useOfflineRouter';
