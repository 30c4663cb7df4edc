// Which till this is and how its shift stands, at the head of the counter.
import { Skeleton } from '../../components/ui';
import { useAuth } from '../../lib/session';
import { useTillState } from '../../lib/till';
import { koboText } from '../../utils/format/money';
import { shiftText } from '../../utils/format/timeText';
import './search.css';

export function TillStatusChip() {
  const { session } = useAuth();
  const state = useTillState();
  if (session?.branch && session.branch.live === false) {
    return <Chip on={false}>Branch not live yet</Chip>;
  }
  if (state.isError) return <Chip on={false}>This device isn’t a registered till</Chip>;
  if (!state.data) {
    return (
      <span className="till-chip till-chip-loading" aria-busy="true">
        <Skeleton width={260} height={18} />
      </span>
    );
  }
  const { till, shift, floatKobo } = state.data;
  if (!shift) return <Chip on={false}>{`${till.name} · no shift open · float ${koboText(floatKobo)}`}</Chip>;
  return (
    <Chip on={!shift.leftOpen}>
      {`${till.name} · ${shiftText(shift)} by ${shift.openedBy.name} · float ${koboText(shift.floatCountedKobo)}`}
    </Chip>
  );
}

function Chip({ on, children }: { on: boolean; children: string }) {
  return (
    <span className="till-chip">
      <span className={on ? 'till-chip-dot till-chip-dot-on' : 'till-chip-dot'} aria-hidden="true" />
      {children}
    </span>
  );
}
