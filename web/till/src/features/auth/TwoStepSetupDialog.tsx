// Turning on two-step sign-in at the first sign-in that needs it: the
// authenticator app scans the key, its first code confirms it. Online only.
import { useMemo, useState } from 'react';
import { Alert, Button, CodeInput, Dialog } from '../../components/ui';
import type { Session } from '../../lib/offline/records';
import { useOnline } from '../../lib/online';
import { authRules, codeFailureMessage, useAuth, type TwoStepSetup } from '../../lib/session';
import { groupedKey, qrPath } from './qrPath';

export const SETUP_TEXT = `Your account needs a second step to sign in. Scan this QR code with your authenticator app, then enter the 6-digit code the app shows. The code changes every ${authRules.codeSeconds} seconds.`;
export const SETUP_OFFLINE_TEXT = 'No internet connection. Setting up two-step sign-in needs the connection.';

function QrCode({ text }: { text: string }) {
  const { size, path } = useMemo(() => qrPath(text), [text]);
  return (
    <svg
      className="two-step-qr"
      role="img"
      aria-label="QR code for your authenticator app"
      viewBox={`0 0 ${size} ${size}`}
      shapeRendering="crispEdges"
    >
      <rect width={size} height={size} fill="#fff" />
      <path d={path} fill="#000" />
    </svg>
  );
}

export interface TwoStepSetupDialogProps {
  setup: TwoStepSetup;
  onDone: (session: Session) => void;
  onCancel: () => void;
}

export function TwoStepSetupDialog({ setup, onDone, onCancel }: TwoStepSetupDialogProps) {
  const { finishSetup, cancelPending } = useAuth();
  const cancel = () => {
    cancelPending();
    onCancel();
  };
  const online = useOnline();
  const [code, setCode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit() {
    if (busy || code.length < 6 || !online) return;
    setBusy(true);
    setError(null);
    try {
      onDone(await finishSetup(code));
    } catch (e) {
      setError(codeFailureMessage(e));
      setCode('');
      setBusy(false);
    }
  }

  return (
    <Dialog
      open
      onClose={cancel}
      title="Set Up Two-Step Sign-In"
      width={480}
      centered
      footer={
        <>
          <Button variant="secondary" onClick={cancel}>
            Cancel
          </Button>
          <Button disabled={code.length < 6 || !online} loading={busy} onClick={() => void submit()}>
            Turn On Two-Step Sign-In
          </Button>
        </>
      }
    >
      <form
        className="two-step-setup"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <p>{SETUP_TEXT}</p>
        {setup.otpauthUrl && <QrCode text={setup.otpauthUrl} />}
        {setup.secret && (
          <p className="two-step-key">
            Can’t scan it? Enter this key in the app: <code>{groupedKey(setup.secret)}</code>
          </p>
        )}
        <CodeInput
          label="6-digit code from your authenticator app"
          value={code}
          onChange={(digits) => {
            setCode(digits);
            setError(null);
          }}
          disabled={busy}
          invalid={!!error}
        />
        {error && <p className="field-error">{error}</p>}
        {!online && <Alert tone="warning">{SETUP_OFFLINE_TEXT}</Alert>}
      </form>
    </Dialog>
  );
}
