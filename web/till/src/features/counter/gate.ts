// Which card the counter page shows instead of the counter, if any.
import { ApiError } from '../../lib/api/apiError';
import type { Session, TillState } from '../../lib/offline/records';

export type GateCard =
  | { kind: 'counter' }
  | { kind: 'not_live' }
  | { kind: 'not_a_till' }
  | { kind: 'load_error'; error: unknown }
  | { kind: 'other_shift'; opener: string }
  | { kind: 'no_shift' }
  | { kind: 'cannot_sell' }
  | { kind: 'loading' };

export function gateCard(
  session: Session | null,
  deviceToken: string,
  till: { data?: TillState; error?: unknown },
): GateCard {
  const sells = session?.permissions.includes('sell') ?? false;
  const state = till.data;
  const shift = state?.shift;
  const branchLive = session?.branch?.live !== false;
  if (
    session &&
    state &&
    shift &&
    sells &&
    branchLive &&
    (shift.openedBy.id === session.user.id || state.sharedTills)
  ) {
    return { kind: 'counter' };
  }
  if (!branchLive) return { kind: 'not_live' };
  const unregistered = till.error instanceof ApiError && till.error.code === 'device_not_registered';
  if (!deviceToken || unregistered) return { kind: 'not_a_till' };
  if (till.error) return { kind: 'load_error', error: till.error };
  if (state && sells && shift) return { kind: 'other_shift', opener: shift.openedBy.name };
  if (state && sells) return { kind: 'no_shift' };
  if (state) return { kind: 'cannot_sell' };
  return { kind: 'loading' };
}
