// PIN sign-in for staff whose offline credential for this till is still good.
import { useEffect, useRef, useState } from 'react';
import { Icon, Skeleton, useToast } from '../../components/ui';
import { DIGIT_KEYS, PinPad, type PadKey } from '../../components/ui/PinPad';
import { usePinEntry } from '../../components/ui/usePinEntry';
import { offlinePeople, signInOffline, type OfflinePerson } from '../../lib/session/offlineSignIn';
import { useDevice } from '../../lib/device/device';
import { reachableRoleHome } from '../../lib/navigation/roleHome';
import { useOfflineRouter, useOnline } from '../../lib/online';
import { authRules, usePinAttempts, useAuth } from '../../lib/session';
import './signIn.css';

const KEYS: PadKey[] = [
  ...DIGIT_KEYS,
  { key: 'delete', label: 'Delete' },
  { key: '0', label: '0' },
  { key: 'submit', label: 'Sign In' },
];
const { codeAttempts, offlinePinDays } = authRules;

// The count of wrong PINs is the till's, everyone's together, kept across page
// loads and shared with the locked till (lib/session/pinAttempts).
export const attemptsText = (failures: number) => {
  const left = codeAttempts - failures;
  if (left <= 0) return 'Too many attempts. Wait for the connection, then sign in with your password.';
  return `Incorrect PIN. ${left} ${left === 1 ? 'attempt' : 'attempts'} remaining.`;
};

export function OfflineSignIn() {
  const { ready, session, update } = useAuth();
  const online = useOnline();
  const device = useDevice();
  const router = useOfflineRouter();
  const toast = useToast();
  const [people, setPeople] = useState<OfflinePerson[] | null>(null);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const attempts = usePinAttempts();
  const waiting = attempts.waiting;
  // a right PIN opens the role home itself; the guard must not open it again
  const leaving = useRef(false);
  const chosen = people?.find((p) => p.session.user.id === chosenId) ?? null;

  useEffect(() => {
    let live = true;
    void offlinePeople().then((list) => live && setPeople(list));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (leaving.current) return;
    if (ready && session?.branch) router.replace(reachableRoleHome(session, device));
    else if (online) router.replace('/sign-in');
    // the guard runs again only when what it reads changes
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, session, online]);

  async function submit(pin: string) {
    if (!chosen) return;
    setChecking(true);
    const outcome = await attempts.attempt(chosen.session.user.id, () => signInOffline(chosen, pin));
    if (!('answer' in outcome)) {
      setChecking(false);
      entry.clear();
      // during a wait the page says so itself, and stops saying it once the wait is over
      entry.setError(
        'wrong' in outcome && outcome.attempts.waitUntil === 0 ? attemptsText(outcome.attempts.failures) : null,
      );
      return;
    }
    const signedIn = outcome.answer;
    leaving.current = true;
    update(signedIn, true);
    toast({
      tone: 'success',
      title: `Signed in offline as ${signedIn.user.name}`,
      body: 'sales sync when the connection is back',
      carry: true,
    });
    router.replace(reachableRoleHome(signedIn, device));
  }

  const entry = usePinEntry({
    blocked: !chosen || checking || waiting,
    // the fourth digit submits, so "Sign In" never finds four digits waiting
    onSubmit: (pin) => void submit(pin),
  });

  function choose(person: OfflinePerson) {
    setChosenId(person.session.user.id);
    entry.clear();
    entry.setError(null);
  }

  const branch = device.branchName || 'this branch';
  return (
    <main className="signin-split">
      <section className="signin-side signin-people">
        <span className="signin-chip">
          <Icon name="wifiOff" size={16} /> No internet connection
        </span>
        <h1>Sign In Offline</h1>
        <p className="signin-muted">{`Staff who used this tablet in the last ${offlinePinDays} days can still sign in.`}</p>
        <h2 className="signin-label">{`Who Is Signing In? · ${branch} · this tablet`}</h2>
        {people === null ? (
          <div className="people-grid" aria-busy="true">
            {[0, 1, 2].map((i) => (
              <Skeleton key={i} height={88} />
            ))}
          </div>
        ) : people.length === 0 ? (
          <p className="signin-warning" role="status">
            {`No one has signed in on this tablet in the last ${offlinePinDays} days, so offline sign-in isn’t available. Wait for the connection, then sign in with your password.`}
          </p>
        ) : (
          <div className="people-grid">
            {people.map((p) => (
              <button
                key={p.session.user.id}
                type="button"
                className="pin-person person"
                aria-pressed={p.session.user.id === chosenId}
                onClick={() => choose(p)}
              >
                <span className="pin-initials" aria-hidden="true">
                  {p.session.user.initials}
                </span>
                <span className="pin-person-name">{p.session.user.name.split(/\s+/)[0]}</span>
                <span className="pin-person-role">{p.session.user.roleLabel}</span>
              </button>
            ))}
          </div>
        )}
        <div className="signin-note">
          <strong>Available offline</strong>
          <p>
            Sell, fill prescriptions, receive deliveries and count stock. Everything syncs when the connection returns.
          </p>
          <p>Approvals, network referrals and insurance checks are held until back online.</p>
        </div>
      </section>
      <section className="signin-side signin-pin">
        <PinPad
          entered={entry.digits.length}
          keys={KEYS}
          onKey={entry.press}
          disabled={!chosen || checking || waiting}
          error={waiting ? attemptsText(attempts.failures) : entry.error}
        >
          {chosen ? (
            <div className="pin-who">
              <span className="pin-initials pin-initials-lg" aria-hidden="true">
                {chosen.session.user.initials}
              </span>
              <strong className="pin-who-name">{chosen.session.user.name}</strong>
              <span className="signin-muted">Enter your 4-digit PIN</span>
            </div>
          ) : (
            <div className="pin-who">
              <span className="pin-initials pin-initials-lg pin-initials-empty" aria-hidden="true" />
              <strong className="pin-who-name">Tap your name first.</strong>
            </div>
          )}
        </PinPad>
        <button type="button" className="signin-back" onClick={() => router.replace('/sign-in')}>
          <Icon name="arrowLeft" size={18} /> Back
        </button>
      </section>
    </main>
  );
}
