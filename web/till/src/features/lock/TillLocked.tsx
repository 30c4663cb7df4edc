// The locked till: whoever comes next taps their name and enters their PIN.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Icon, LoadError, Logo, Skeleton, useToast } from '../../components/ui';
import { DIGIT_KEYS, PinPad, type PadKey } from '../../components/ui/PinPad';
import { usePinEntry } from '../../components/ui/usePinEntry';
import { api } from '../../lib/api/api';
import { askOrOffline } from '../../lib/api/offlineFallback';
import { offlinePeople, signInOffline } from '../../lib/session/offlineSignIn';
import { isSharedTillFor, useDevice } from '../../lib/device/device';
import { offlineCache } from '../../lib/offline/offlineCache';
import type { Session, TillStaffMember } from '../../lib/offline/records';
import { reachableRoleHome } from '../../lib/navigation/roleHome';
import { useOfflineRouter, useOnline } from '../../lib/online';
import { authRules, takeReturnTo, useAuth, usePinAttempts, waitText } from '../../lib/session';
import { clockTime, useClockText } from '../../utils/format/timeText';
import './tillLocked.css';

const KEYS: PadKey[] = [
  ...DIGIT_KEYS,
  { key: 'fingerprint', label: 'Fingerprint' },
  { key: '0', label: '0' },
  { key: 'delete', label: 'Delete' },
];
const { idleLockMinutes, offlinePinDays } = authRules;

const tillStaff = (branchId: string): Promise<TillStaffMember[]> =>
  askOrOffline(
    () => api.listTillStaff(branchId),
    async () => (await offlineCache.tillStaff.get(branchId)) ?? [],
  );

const sameDay = (a: Date, b: Date) => a.toDateString() === b.toDateString();

type Check =
  | { session: Session; offlinePin: boolean }
  | { message: string }
  // a PIN checked here against the cached credential and found wrong
  | { wrongPin: true };

export const ANSWER_FOR_ANOTHER = 'The server answered for someone else. The till stays locked; try again.';

const waitMessage = (ms: number) => `Too many attempts. Try again in ${waitText(ms)}.`;

/** A new session from the PIN, or why not; a failure never yields a session. */
async function checkPin(online: boolean, person: { id: string; name: string }, pin: string): Promise<Check> {
  if (online) {
    const session = await api.switchUser(person.id, pin);
    // the till passes only to the person whose PIN this was
    return session.user.id === person.id ? { session, offlinePin: false } : { message: ANSWER_FOR_ANOTHER };
  }
  const cached = (await offlinePeople()).find((p) => p.session.user.id === person.id);
  if (!cached) {
    return {
      message: `${person.name} hasn’t signed in on this tablet while online in the last ${offlinePinDays} days, so can’t sign in offline.`,
    };
  }
  const session = await signInOffline(cached, pin);
  return session ? { session, offlinePin: true } : { wrongPin: true };
}

export function TillLocked() {
  const { ready, session, locked, update, signOut } = useAuth();
  const device = useDevice();
  const online = useOnline();
  const router = useOfflineRouter();
  const toast = useToast();
  const clock = useClockText();
  const branchId = session?.branch?.id ?? null;
  const qualifies = !!session && isSharedTillFor(device, session.user.branchIds ?? []);
  const [tappedId, setTappedId] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  // signing out for "Sign In with Password"
  const [leaving, setLeaving] = useState(false);
  // wrong PINs checked on this till, shared with the offline sign-in
  const attempts = usePinAttempts();

  useEffect(() => {
    if (!ready) return;
    if (!session) router.replace('/sign-in');
    else if (!session.branch) router.replace('/branch');
    else if (!qualifies) {
      if (locked) update(session);
      router.replace('/dashboard');
    }
    // the guard runs again only when what it reads changes
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, session, locked, qualifies]);

  const staff = useQuery({
    queryKey: ['till-staff', branchId],
    queryFn: () => tillStaff(branchId!),
    enabled: ready && !!branchId,
  });

  const own = session?.user;
  const tapped = staff.data?.find((m) => m.id === tappedId) ?? null;
  const chosen = tapped ?? (own ? { id: own.id, name: own.name, initials: own.initials } : null);

  async function submit(pin: string) {
    if (!chosen) return;
    setChecking(true);
    const outcome = await attempts.attempt(
      chosen.id,
      async (): Promise<Exclude<Check, { wrongPin: true }> | null> => {
        try {
          const result = await checkPin(online, chosen, pin);
          return 'wrongPin' in result ? null : result;
        } catch (error) {
          return { message: error instanceof Error && error.message ? error.message : 'Action failed. Try again.' };
        }
      },
      (result) => 'session' in result,
    );
    setChecking(false);
    const result = 'answer' in outcome ? outcome.answer : null;
    if (!result || !('session' in result)) {
      entry.clear();
      // during a wait the page says how long itself, until the wait is over
      if (result) entry.setError(result.message);
      else entry.setError('wrong' in outcome && outcome.attempts.waitUntil === 0 ? 'Incorrect PIN.' : null);
      return;
    }
    const { session: next, offlinePin } = result;
    update(next, offlinePin);
    toast({ tone: 'success', title: `Signed in as ${next.user.name}`, carry: true });
    router.replace(takeReturnTo(next.user.id, next.branch?.id ?? null) ?? reachableRoleHome(next, device));
  }

  const entry = usePinEntry({
    blocked: !chosen || checking || attempts.waiting,
    onSubmit: (pin) => void submit(pin),
    onAction: (key) => {
      if (key === 'fingerprint') entry.setError('Fingerprint not set up on this till. Enter your PIN.');
    },
  });

  if (!ready || !session?.branch || !qualifies) return null;

  const place = [device.branchName || session.branch.name, device.tillName].filter((t) => t).join(' · ');
  const lastAt = own?.id && staff.data?.find((m) => m.id === own.id)?.lastActiveAt;
  return (
    <div className="locked-page">
      <header className="locked-head">
        <Logo height={22} />
        <span className="locked-place">{clock ? `${place} · ${clock}` : place}</span>
      </header>
      <main className="locked-body">
        <section className="locked-people">
          <h1>Till Locked</h1>
          <p className="locked-muted">
            Tap your name and enter your PIN. Everything you do is recorded under your name.
          </p>
          {staff.isPending ? (
            <div className="locked-grid" aria-busy="true">
              {[0, 1, 2, 3].map((i) => (
                <Skeleton key={i} height={76} />
              ))}
            </div>
          ) : staff.isError ? (
            <LoadError error={staff.error} onRetry={() => void staff.refetch()} />
          ) : (
            <div className="locked-grid">
              {staff.data.map((m) => (
                <button
                  key={m.id}
                  type="button"
                  className="pin-person locked-person"
                  aria-pressed={m.id === chosen?.id}
                  onClick={() => {
                    setTappedId(m.id);
                    entry.clear();
                    entry.setError(null);
                  }}
                >
                  <span className="pin-initials" aria-hidden="true">
                    {m.initials}
                  </span>
                  <span className="pin-person-name">{m.name}</span>
                  <span className="pin-person-role">
                    {m.roleLabel}
                    {m.id === own?.id && lastAt && sameDay(new Date(lastAt), new Date())
                      ? ` · last at ${clockTime(lastAt)}`
                      : ''}
                  </span>
                </button>
              ))}
            </div>
          )}
          <p className="locked-note">
            <Icon name="help" size={18} />
            {`The till locks after ${idleLockMinutes} minutes without use. A sale in progress is kept for the next person who signs in.`}
          </p>
        </section>
        <section className="locked-pin">
          <PinPad
            entered={entry.digits.length}
            keys={KEYS}
            onKey={entry.press}
            disabled={!chosen || checking || attempts.waiting}
            error={attempts.waiting ? waitMessage(attempts.waitLeftMs) : entry.error}
          >
            <div className="pin-who">
              {staff.isPending || !chosen ? (
                <Skeleton width={160} height={64} />
              ) : (
                <>
                  <span className="pin-initials pin-initials-lg" aria-hidden="true">
                    {chosen.initials}
                  </span>
                  <strong className="pin-who-name">{chosen.name}</strong>
                  <span className="locked-muted">Enter your 4-digit PIN</span>
                </>
              )}
            </div>
          </PinPad>
          <button
            type="button"
            className="locked-link"
            disabled={leaving}
            aria-busy={leaving || undefined}
            onClick={async () => {
              setLeaving(true);
              await signOut();
              window.location.assign('/sign-in');
            }}
          >
            Sign In with Password
          </button>
        </section>
      </main>
    </div>
  );
}
