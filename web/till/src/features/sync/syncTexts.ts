// What the sync chip and the sync page say, from the sync status and the
// online flag. Pure, so every text is checked in a table.
import type { QueuedSale, SyncResult, SyncStatus } from '../../lib/offline/queueRecords';
import { clockTime } from '../../utils/format/timeText';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const conflictsText = (n: number) => plural(n, 'sync conflict', 'sync conflicts');

export function chipText(online: boolean, status: SyncStatus): string {
  if (!online) return status.pending > 0 ? `Offline · ${plural(status.pending, 'sale', 'sales')} pending` : 'Offline';
  if (status.syncing) return 'Syncing…';
  if (status.pending > 0) return `${status.pending} pending sync`;
  const last = status.last;
  if (last) {
    const tail = last.clashes > 0 ? ` · ${conflictsText(last.clashes)}` : '';
    return `Back online · ${last.synced} synced ${clockTime(last.at)}${tail}`;
  }
  return 'Synced';
}

/** The chip's dot is off while offline or after a run that found conflicts. */
export const chipDotOff = (online: boolean, status: SyncStatus) => !online || (status.last?.clashes ?? 0) > 0;

export function headSubtitle(online: boolean, status: SyncStatus): string {
  if (!online) return 'Offline · sales are saved on this till';
  if (status.last) {
    return `Back online · ${plural(status.last.synced, 'sale', 'sales')} synced ${clockTime(status.last.at)}`;
  }
  if (status.pending > 0) return `${status.pending} pending sync`;
  return 'Back online · nothing pending';
}

export type SaleOutcome = { tone: 'danger' | 'warning' | 'success'; text: string };

export function saleOutcome(result: SyncResult): SaleOutcome {
  if (result.status === 'rejected') return { tone: 'danger', text: `Refused · ${result.error?.message ?? ''}` };
  if (result.status === 'clash' || result.original === 'clash') return { tone: 'warning', text: 'Sync conflict' };
  return { tone: 'success', text: 'Synced' };
}

export const SYNCED_SHOWN = 20;

/** The sales with a result, newest first, at most twenty; `all` is in clientAt order. */
export const syncedSales = (all: QueuedSale[]) =>
  all
    .filter((sale) => sale.result !== undefined)
    .slice(-SYNCED_SHOWN)
    .reverse();

export const itemsOf = (sale: QueuedSale) => sale.summary.lines.reduce((sum, line) => sum + line.qty, 0);

export type Resolution = 'found_stock' | 'refund_customer';

export interface OutcomeChoice {
  resolution: Resolution;
  label: string;
  note: string;
  disabled: boolean;
}

/** The two outcomes of a conflict, each open only to the permission it needs. */
export function outcomeChoices(permissions: readonly string[]): OutcomeChoice[] {
  const found = permissions.includes('approve_count');
  const refund = permissions.includes('refund');
  return [
    {
      resolution: 'found_stock',
      label: 'A pack was on the shelf but not in the system',
      note: `Recorded as found stock; a count is required later${found ? '' : ' · manager required'}`,
      disabled: !found,
    },
    {
      resolution: 'refund_customer',
      label: 'Only one pack existed',
      note: `Contact the customer to refund; the money owed is recorded${refund ? '' : ' · refund permission required'}`,
      disabled: !refund,
    },
  ];
}

export const RESOLVED_BODY: Record<Resolution, string> = {
  found_stock: 'recorded as found stock',
  refund_customer: 'refund recorded; contact the customer',
};
