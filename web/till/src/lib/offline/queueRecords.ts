// What the till queues while offline and what a sync answers.

export interface SaleLine {
  packId: string;
  qty: number;
  batchId: string;
  locationId: string;
  unitPriceKobo: number;
  customerHoldId?: string;
  batchReason?: string;
}
export interface SalePayment {
  method: 'cash' | 'transfer' | 'card';
  amountKobo: number;
  tenderedKobo?: number;
  reference?: string;
  seenInBank?: boolean;
}
export interface SaleTiming {
  firstItemAt: string;
  paidAt: string;
  taps: number;
  keys: number;
  tapsAfterLastItem: number;
  scans: number;
  searches: number;
  quickAdds: number;
}
export interface OfflineSale {
  lines: SaleLine[];
  discount?: { kind: string; value: number };
  payments: SalePayment[];
  patientId?: string;
  timing?: SaleTiming;
}
export interface SaleSummary {
  lines: { name: string; qty: number; lineTotalKobo: number }[];
  totalKobo: number;
  patient?: { id: string; name: string };
}
export interface SyncResult {
  clientOpId: string;
  status: 'applied' | 'clash' | 'duplicate' | 'rejected';
  receiptNumber?: string;
  saleId?: string;
  error?: { message: string };
  original?: string;
  [more: string]: unknown;
}
export interface QueuedSale {
  actingUserId: string;
  branchId: string;
  sale: OfflineSale;
  summary: SaleSummary;
  clientOpId: string;
  offlineNumber: string;
  clientAt: string;
  result?: SyncResult;
  syncedAt?: string;
}
export interface CountLine {
  countId: string;
  batchId: string;
  locationId: string;
  countedQty: number;
  name: string;
}
export interface QueuedCountLine {
  actingUserId: string;
  countLine: CountLine;
  clientOpId: string;
  clientAt: string;
  result?: SyncResult;
  syncedAt?: string;
}
export type QueuedOperation = QueuedSale | QueuedCountLine;

export type SyncOp =
  | {
      clientOpId: string;
      type: 'sales.create';
      actingUserId: string;
      clientAt: string;
      payload: OfflineSale & { offlineNumber: string };
    }
  | {
      clientOpId: string;
      type: 'stock.count_line';
      actingUserId: string;
      clientAt: string;
      payload: { countId: string; batchId: string; locationId: string; countedQty: number };
    };
export interface SyncRequest {
  deviceId: string;
  ops: SyncOp[];
  credentials: Record<string, string>;
}
export interface SyncResponse {
  results: SyncResult[];
}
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
