// The till's own links under the sale: sync state, refunds, the shift, the day, and what was sent to other branches.
import { useQuery } from '@tanstack/react-query';
import type { ComponentType } from 'react';
import { api } from '../../lib/api/api';

export function TillRow({
  branchId,
  online,
  endOfDay,
  SyncChip,
}: {
  branchId: string;
  online: boolean;
  endOfDay: boolean;
  SyncChip?: ComponentType;
}) {
  const sent = useQuery({
    queryKey: ['customer-holds', 'sent', branchId],
    queryFn: () => api.listCustomerHoldsSent(),
    enabled: online,
    refetchInterval: 30_000,
  });
  return (
    <nav className="till-row" aria-label="Till">
      {SyncChip && <SyncChip />}
      <a href="/pos/refund">Refund a Sale</a>
      <a href="/pos/close">Close Shift</a>
      {endOfDay && <a href="/end-of-day">End of Day</a>}
      {online && (sent.data?.sentToday ?? 0) > 0 && (
        <a href="/between-branches?tab=customers">
          {typeof sent.data?.stillHeld === 'number' ? `Sent to Branches ${sent.data.stillHeld}` : 'Sent to Branches'}
        </a>
      )}
    </nav>
  );
}
