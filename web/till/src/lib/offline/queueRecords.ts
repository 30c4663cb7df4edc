// What the till queues while offline and what a sync answers. The stored
// records live with their schemas in lib/records.
export type {
  CountLine,
  OfflineSale,
  QueuedCountLine,
  QueuedOperation,
  QueuedSale,
  SaleLine,
  SalePayment,
  SaleSummary,
  SaleTiming,
  SyncOp,
  SyncRequest,
  SyncResponse,
  SyncResult,
} from '../records/stored';

export interface SyncSummary {
  synced: number;
  clashes: number;
  rejected: number;
  at: string;
}
export interface SyncStatus {
  pending: number;
  syncing: boolean;
  last?: SyncSummary;
}
