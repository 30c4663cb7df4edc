// "/pos": the gate that decides whether this device and user may sell now, then the counter.
import { useQuery } from '@tanstack/react-query';
import { Button, LoadError, Skeleton } from '../../components/ui';
import { api } from '../../lib/api/api';
import { useDevice } from '../../lib/device/device';
import { useAuth } from '../../lib/session';
import { placeDevice, placementText, useTillState } from '../../lib/till';
import { Counter } from './Counter';
import { useCounterSlots } from './CounterSlots';
import { gateCard, type GateCard } from './gate';
import { usePaidCartDropped } from './usePaidCartDropped';
import './counter.css';

export function PointOfSale() {
  const { session } = useAuth();
  const device = useDevice();
  const till = useTillState();
  const settled = usePaidCartDropped(session?.branch?.id ?? '');
  const gate = gateCard(session, device.token, { data: till.data, error: till.error ?? undefined });
  const card: GateCard = gate.kind === 'counter' && !settled ? { kind: 'loading' } : gate;
  if (card.kind === 'counter' && session && till.data) return <Counter session={session} till={till.data} />;
  return <GatePage card={card} retry={() => void till.refetch()} tillName={till.data?.till.name ?? device.tillName} />;
}

function GatePage({ card, retry, tillName }: { card: GateCard; retry: () => void; tillName: string }) {
  const { session } = useAuth();
  const { TillStatusChip } = useCounterSlots();
  return (
    <div className="pos-gate">
      <header className="pos-gate-head">
        <h1>Point of Sale</h1>
        {session?.branch && <span className="pos-gate-branch">{session.branch.name}</span>}
        {TillStatusChip && <TillStatusChip />}
      </header>
      <GateBody card={card} retry={retry} tillName={tillName} />
    </div>
  );
}

function Card({ title, body, action }: { title: string; body: string; action?: { label: string; href: string } }) {
  return (
    <section className="card pos-gate-card">
      <h2>{title}</h2>
      <p>{body}</p>
      {action && (
        <Button variant="primary" size="lg" onClick={() => globalThis.location.assign(action.href)}>
          {action.label}
        </Button>
      )}
    </section>
  );
}

function NotATill() {
  const { session } = useAuth();
  const device = useDevice();
  const userId = session?.user.id ?? '';
  const branches = useQuery({
    queryKey: ['my-branches', userId],
    queryFn: () => api.listBranches(),
    enabled: !!device.token,
  });
  const placed = session?.branch
    ? placementText(
        placeDevice(device, session.branch.id, (branches.data ?? []) as { id: string; name?: string }[]),
        session.branch.name,
      )
    : undefined;
  const manages = session?.permissions.includes('manage_tills') ?? false;
  const body =
    (placed ?? 'Point of Sale works only on a registered till.') +
    (manages
      ? ' Register this device as a till in Settings → Tills.'
      : ' Ask your manager to register this device as a till.');
  return (
    <Card
      title="This device isn’t a registered till here."
      body={body}
      action={manages ? { label: 'Register This Device', href: '/settings/tills' } : undefined}
    />
  );
}

function GateBody({ card, retry, tillName }: { card: GateCard; retry: () => void; tillName: string }) {
  switch (card.kind) {
    case 'not_live':
      return <Card title="This branch isn’t live yet." body="Selling starts when this branch is activated." />;
    case 'not_a_till':
      return <NotATill />;
    case 'load_error':
      return <LoadError error={card.error} onRetry={retry} />;
    case 'other_shift':
      return (
        <Card
          title={`${tillName} is on ${card.opener}’s shift.`}
          body={`Sales go into the drawer of whoever opened the shift. To sell here, count the drawer: that closes ${card.opener}’s shift with your count and opens yours.`}
          action={{ label: 'Take Over This Till', href: '/pos/take-over' }}
        />
      );
    case 'no_shift':
      return (
        <Card
          title="No shift is open on this till."
          body="Count the float to open the till before the first sale."
          action={{ label: 'Open Shift', href: '/pos/open' }}
        />
      );
    case 'cannot_sell':
      return <Card title="Your role cannot sell at the counter." body="Roles are set by a manager in Settings." />;
    default:
      return <Skeleton height={160} />;
  }
}
