// Sales and count lines made without a connection, numbered, kept in the
// store and sent to the server by a page that is online.
import { useSyncExternalStore } from 'react';
import * as v from 'valibot';
import { api, ApiError } from '../api';
import { readDeviceView } from '../device/device';
import { durableStore, tillStore } from '../desktop/tillStore';
import { QueuedOperationSchema, QueuedSaleSchema } from '../records/stored';
import { readStoredList } from '../records/storedRead';
import { offlineCache } from './offlineCache';
import type {
  CountLine,
  OfflineSale,
  QueuedCountLine,
  QueuedOperation,
  QueuedSale,
  SaleSummary,
  SyncOp,
  SyncResult,
  SyncStatus,
  SyncSummary,
} from './queueRecords';

const COUNTER_KEY = 'offline-counter';
const KEEP_SYNCED_MS = 604_800_000;

export function branchCode(branchName: string): string {
  const words = branchName
    .replace(/\s+branch$/i, '')
    .trim()
    .split(/\s+/)
    .filter(Boolean);
  const raw = words.length >= 2 ? words.map((w) => w[0]).join('') : words.length === 1 ? words[0].slice(0, 2) : 'BR';
  return raw.toUpperCase().replace(/[^A-Z0-9]/g, '') || 'BR';
}

export function tillCode(tillName: string): string {
  return (
    tillName
      .replace(/[^A-Za-z0-9]/g, '')
      .replace(/^till/i, 'T')
      .toUpperCase() || 'T1'
  );
}

export const sequenceText = (n: number) => String(n).padStart(4, '0');

// Sync status: page memory with its listeners.
let status: SyncStatus = { pending: 0, syncing: false };
const listeners = new Set<() => void>();
let counted = false;

function setStatus(change: Partial<SyncStatus>): void {
  status = { ...status, ...change };
  for (const listener of [...listeners]) listener();
}

const byClientAt = (a: QueuedOperation, b: QueuedOperation) =>
  a.clientAt < b.clientAt ? -1 : a.clientAt > b.clientAt ? 1 : 0;
const isSale = (op: QueuedOperation): op is QueuedSale => 'sale' in op;

const idOf = (value: unknown, at: number) => {
  const id = value !== null && typeof value === 'object' ? (value as { clientOpId?: unknown }).clientOpId : undefined;
  return `queue/${typeof id === 'string' ? id : `record ${at}`}`;
};

// A record that does not fit is left in the store as it is and out of every
// list and sync run: one damaged record never holds up the others.
async function everything(): Promise<QueuedOperation[]> {
  return readStoredList(QueuedOperationSchema, await tillStore.all('queue'), idOf).sort(byClientAt);
}

async function pending(): Promise<QueuedOperation[]> {
  return (await everything()).filter((op) => op.result === undefined);
}

// One add at a time in a page: the counter is read, raised and written back
// before the next add reads it, so no two sales share a number.
let addChain: Promise<unknown> = Promise.resolve();

async function addNow(
  record: { actingUserId: string; branchId: string; sale: OfflineSale; summary: SaleSummary },
  code: string,
  clientOpId: string,
): Promise<QueuedSale> {
  // The same payment attempt queued again (asked twice, or after a restart) is the sale already queued.
  const earlier = await durableStore.get('queue', clientOpId);
  const sale = v.safeParse(QueuedSaleSchema, earlier);
  if (sale.success) return sale.output;
  const stored = await durableStore.get('cache', COUNTER_KEY);
  const counter = (typeof stored === 'number' && Number.isFinite(stored) ? stored : 0) + 1;
  await durableStore.set('cache', COUNTER_KEY, counter);
  const queued: QueuedSale = {
    actingUserId: record.actingUserId,
    branchId: record.branchId,
    sale: record.sale,
    summary: record.summary,
    clientOpId,
    offlineNumber: `${code}-${tillCode(readDeviceView().tillName)}-${sequenceText(counter)}`,
    clientAt: new Date().toISOString(),
  };
  await durableStore.set('queue', queued.clientOpId, queued);
  setStatus({ pending: status.pending + 1 });
  return queued;
}

function toOp(op: QueuedOperation): SyncOp {
  if (isSale(op)) {
    return {
      clientOpId: op.clientOpId,
      type: 'sales.create',
      actingUserId: op.actingUserId,
      clientAt: op.clientAt,
      payload: { ...op.sale, offlineNumber: op.offlineNumber },
    };
  }
  const { countId, batchId, locationId, countedQty } = op.countLine;
  return {
    clientOpId: op.clientOpId,
    type: 'stock.count_line',
    actingUserId: op.actingUserId,
    clientAt: op.clientAt,
    payload: { countId, batchId, locationId, countedQty },
  };
}

// A backlog goes in batches, each answered well within the request time-out;
// one request carrying everything could outlast it on every try while the
// server applied it all.
const SYNC_BATCH = 50;

async function credentialsOf(records: QueuedOperation[]): Promise<Record<string, string>> {
  const credentials: Record<string, string> = {};
  for (const userId of new Set(records.map((r) => r.actingUserId))) {
    const credential = await offlineCache.credential.get(userId);
    if (credential) credentials[userId] = credential.credential;
  }
  return credentials;
}

// A run whose answer was cut off is sent again: the server answers what it applied as "duplicate".
const wantsRetry = (error: unknown) =>
  error instanceof ApiError && (error.code === 'offline' || error.code === 'server' || error.code === 'answer_lost');

async function syncNow(): Promise<SyncSummary | null> {
  const records = await pending();
  setStatus({ pending: records.length });
  if (records.length === 0) return null;
  setStatus({ syncing: true });
  const results: SyncResult[] = [];
  let at: string | undefined;
  let refusal: unknown;
  for (let start = 0; start < records.length; start += SYNC_BATCH) {
    const batch = records.slice(start, start + SYNC_BATCH);
    let answered: SyncResult[];
    try {
      answered = await api.sync(batch.map(toOp), await credentialsOf(batch));
    } catch (error) {
      if (!wantsRetry(error)) refusal = error;
      break; // the rest stays pending for the next run
    }
    at = new Date().toISOString();
    const byId = new Map(batch.map((r) => [r.clientOpId, r]));
    // the API keeps only the results it could read: the others' records stay pending
    for (const result of answered) {
      const record = byId.get(result.clientOpId);
      if (record) await tillStore.set('queue', record.clientOpId, { ...record, result, syncedAt: at });
    }
    results.push(...answered);
  }
  // Count again: sales queued during the run, or left without a result, stay pending.
  const left = (await pending()).length;
  if (refusal !== undefined || at === undefined) {
    setStatus({ pending: left });
    if (refusal !== undefined) throw refusal;
    return null;
  }
  const summary: SyncSummary = {
    synced: results.filter((r) => r.status === 'applied' || r.status === 'clash' || r.status === 'duplicate').length,
    clashes: results.filter((r) => r.status === 'clash').length,
    rejected: results.filter((r) => r.status === 'rejected').length,
    at,
  };
  setStatus({ pending: left, last: summary });
  return summary;
}

export const offlineQueue = {
  everything,
  async all(): Promise<QueuedSale[]> {
    return (await everything()).filter(isSale);
  },
  pending,
  async countLines(countId: string): Promise<QueuedCountLine[]> {
    return (await everything()).filter((op): op is QueuedCountLine => !isSale(op) && op.countLine?.countId === countId);
  },
  async addCountLine(record: { actingUserId: string; countLine: CountLine }): Promise<QueuedCountLine> {
    const queued: QueuedCountLine = {
      actingUserId: record.actingUserId,
      countLine: record.countLine,
      clientOpId: crypto.randomUUID(),
      clientAt: new Date().toISOString(),
    };
    await durableStore.set('queue', queued.clientOpId, queued);
    setStatus({ pending: status.pending + 1 });
    return queued;
  },
  async get(offlineNumber: string): Promise<QueuedSale | undefined> {
    return (await offlineQueue.all()).find((sale) => sale.offlineNumber === offlineNumber);
  },
  /**
   * Queues the sale under the payment's attempt id (a new one when none is
   * given). Rejects (DesktopError "store_failed") when the store cannot keep
   * the sale; it is then not queued.
   */
  add(
    record: { actingUserId: string; branchId: string; sale: OfflineSale; summary: SaleSummary },
    code: string,
    clientOpId: string = crypto.randomUUID(),
  ): Promise<QueuedSale> {
    const run = addChain.then(() => addNow(record, code, clientOpId));
    addChain = run.catch(() => {});
    return run;
  },
  async sync(): Promise<SyncSummary | null> {
    if (status.syncing || globalThis.navigator?.onLine === false) return null;
    status = { ...status, syncing: true }; // claims the run before the first await
    try {
      return await syncNow();
    } finally {
      setStatus({ syncing: false });
    }
  },
  async prune(): Promise<void> {
    const limit = Date.now() - KEEP_SYNCED_MS;
    for (const op of await everything()) {
      if (op.result === undefined) continue;
      const time = Date.parse(op.syncedAt ?? op.clientAt);
      if (!Number.isNaN(time) && time < limit) await tillStore.delete('queue', op.clientOpId);
    }
  },
};

export const syncStatus = {
  get: (): SyncStatus => status,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    if (!counted) {
      counted = true;
      pending().then(
        (records) => setStatus({ pending: records.length }),
        () => {},
      );
    }
    return () => listeners.delete(listener);
  },
};

export function useSyncStatus(): SyncStatus {
  return useSyncExternalStore(syncStatus.subscribe, syncStatus.get, syncStatus.get);
}
