// The sign-in page: e-mail or phone and password online; offline it says so
// and, on a shared till, leads to the PIN sign-in.
import { useEffect, useState, type FormEvent } from 'react';
import { Alert, Button, TextField, useToast } from '../../components/ui';
import { ApiError, UNEXPECTED_MESSAGE } from '../../lib/api/apiError';
import type { Session } from '../../lib/offline/records';
import { useDevice } from '../../lib/device/device';
import { useOfflineRouter, useOnline } from '../../lib/online';
import { afterSignInPath, authRules, sessionNotes, twoStepSetup, useAuth } from '../../lib/session';
import { SignInLayout } from './SignInLayout';
import { TwoStepSetupDialog } from './TwoStepSetupDialog';
import { wrongAddressTarget } from './wrongAddress';

export const OFFLINE_PIN_TEXT = `Staff who signed in on this tablet in the last ${authRules.offlinePinDays} days can still sign in with their PIN.`;
const EMPTY_TEXT = 'Enter your email or phone number and your password.';

type Failure = { kind: 'text'; text: string } | { kind: 'wrong_address'; text: string; target: URL | null };

export function SignIn() {
  const auth = useAuth();
  const { ready, session, locked } = auth;
  const online = useOnline();
  const device = useDevice();
  const router = useOfflineRouter();
  const toast = useToast();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [keep, setKeep] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<Failure | null>(null);
  const [removed, setRemoved] = useState(sessionNotes.readDeviceRemoved);
  // While the set-up dialog is open, its own end decides where the page goes.
  const [settingUp, setSettingUp] = useState(false);
  const setup = settingUp && auth.pending ? twoStepSetup(auth.pending.answer) : null;

  useEffect(() => {
    if (!ready || !session || busy || settingUp) return;
    if (locked) router.replace('/locked');
    else void afterSignInPath(session).then((path) => router.replace(path));
    // the guard runs again only when what it reads changes
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, session, locked, busy, settingUp]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (email.trim() === '' || password === '') {
      setFailure({ kind: 'text', text: EMPTY_TEXT });
      return;
    }
    setFailure(null);
    setBusy(true);
    try {
      const answer = await auth.signIn(email, password, keep);
      if (answer.status === 'ok') {
        toast({ tone: 'success', title: 'Signed in' });
        router.replace(await afterSignInPath(answer.session));
        return;
      }
      if (answer.status === 'two_step_required') router.push('/sign-in/verify');
      else if (answer.status === 'device_approval_required') router.push('/sign-in/device');
      else if (answer.status === 'two_step_setup') {
        if (twoStepSetup(answer)) setSettingUp(true);
        else {
          // a set-up without its ticket cannot be finished
          auth.cancelPending();
          setFailure({ kind: 'text', text: UNEXPECTED_MESSAGE });
        }
      }
      setBusy(false);
    } catch (error) {
      setBusy(false);
      if (error instanceof ApiError && error.code === 'wrong_address') {
        setFailure({ kind: 'wrong_address', text: error.message, target: wrongAddressTarget(error.details) });
      } else if (error instanceof ApiError && error.code === 'offline') {
        setFailure({ kind: 'text', text: `Offline. ${OFFLINE_PIN_TEXT}` });
      } else {
        setFailure({ kind: 'text', text: error instanceof Error ? error.message : String(error) });
      }
    }
  }

  async function setupDone(signedIn: Session) {
    toast({ tone: 'success', title: 'Signed in', body: 'two-step check passed' });
    router.replace(await afterSignInPath(signedIn));
  }

  function differentAccount() {
    setFailure(null);
    setEmail('');
    setPassword('');
  }

  if (removed) {
    return (
      <SignInLayout>
        <h1>{removed.removedBy ? `This device was removed by ${removed.removedBy}` : 'This device was removed'}</h1>
        <p className="signin-muted">
          {`Everyone signed in on ${removed.device ?? 'this device'} was signed out. To use it again, sign in and ask for approval.`}
        </p>
        <Button
          size="lg"
          full
          onClick={() => {
            sessionNotes.clearDeviceRemoved();
            setRemoved(null);
          }}
        >
          Sign In Again
        </Button>
      </SignInLayout>
    );
  }

  const tillLine = [device.branchName, device.tillName].filter((t) => t !== '').join(' · ');
  return (
    <SignInLayout>
      <h1>Sign In</h1>
      {failure?.kind === 'wrong_address' ? (
        <div className="signin-form">
          <Alert tone="warning">{failure.text}</Alert>
          {failure.target && (
            <Button size="lg" full onClick={() => window.location.assign(failure.target!.href)}>
              {`Go to ${failure.target.host}`}
            </Button>
          )}
          <button type="button" className="signin-link" onClick={differentAccount}>
            Use a Different Account
          </button>
        </div>
      ) : (
        <form className="signin-form" onSubmit={submit} noValidate>
          <TextField
            label="Email or phone number"
            autoComplete="username"
            autoFocus
            value={email}
            onValueChange={setEmail}
          />
          <TextField
            label="Password"
            type="password"
            autoComplete="current-password"
            value={password}
            onValueChange={setPassword}
          />
          <div className="signin-row">
            <label className="signin-check">
              <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} /> Keep me signed in
            </label>
            <button
              type="button"
              className="signin-link"
              onClick={() => toast({ tone: 'info', title: 'Password reset', body: 'Not yet available' })}
            >
              Forgot password?
            </button>
          </div>
          {failure && <Alert tone="danger">{failure.text}</Alert>}
          <Button type="submit" size="lg" full loading={busy} variant={online ? 'primary' : 'secondary'}>
            Sign In
          </Button>
        </form>
      )}
      {online ? (
        device.sharedTill && tillLine !== '' && <p className="signin-till">{tillLine}</p>
      ) : (
        <div className="signin-offline">
          <p className="signin-offline-line">No internet connection</p>
          {device.sharedTill ? (
            <Button size="lg" full icon="lock" onClick={() => router.push('/sign-in/offline')}>
              Sign In Offline with Your PIN
            </Button>
          ) : (
            <p className="signin-muted">{OFFLINE_PIN_TEXT}</p>
          )}
        </div>
      )}
      {setup && <TwoStepSetupDialog setup={setup} onDone={setupDone} onCancel={() => setSettingUp(false)} />}
    </SignInLayout>
  );
}
