// The step-up check: the 6-digit authenticator code that a PIN sign-in lacks,
// asked when the API needs it. It needs the connection.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { Button, CodeInput, Dialog } from '../../components/ui';
import { api } from '../../lib/api/api';
import { setStepUpHandler } from '../../lib/api/transport';
import { codeFailureMessage, useAuth } from '../../lib/session';

export const STEP_UP_TEXT =
  'You signed in to this till with your PIN. Selling and dispensing need only the PIN; approvals and changes to prices, stock and settings also need the 6-digit code from your authenticator app. The code is not requested again until you sign out.';

export const STEP_UP_FOR_ANOTHER =
  'This code signed in another person or branch, so it was not used. Enter your own code.';

export function StepUpDialog() {
  const { session, update } = useAuth();
  const queryClient = useQueryClient();
  const [asked, setAsked] = useState<((ok: boolean) => void) | null>(null);
  const [code, setCode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const answer = useRef<((ok: boolean) => void) | null>(null);

  useEffect(() => {
    setStepUpHandler(
      () =>
        new Promise<boolean>((resolve) => {
          answer.current = resolve;
          setCode('');
          setError(null);
          setAsked(() => resolve);
        }),
    );
    return () => setStepUpHandler(null);
  }, []);

  const finish = (ok: boolean) => {
    answer.current?.(ok);
    answer.current = null;
    setAsked(null);
  };

  async function submit() {
    setBusy(true);
    try {
      const answer = await api.stepUp(code);
      // the second step raises the signed-in person's session; it never swaps the person
      if (!session || answer.user.id !== session.user.id || answer.branch?.id !== session.branch?.id) {
        setError(STEP_UP_FOR_ANOTHER);
        setCode('');
        return;
      }
      update(answer);
      void queryClient.invalidateQueries();
      finish(true);
    } catch (e) {
      setError(codeFailureMessage(e));
      setCode('');
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog
      open={asked !== null}
      onClose={() => finish(false)}
      title="Enter Your Code"
      width={440}
      centered
      footer={
        <>
          <Button variant="secondary" onClick={() => finish(false)}>
            Cancel
          </Button>
          <Button disabled={code.length < 6} loading={busy} onClick={() => void submit()}>
            Continue
          </Button>
        </>
      }
    >
      <p>{STEP_UP_TEXT}</p>
      <CodeInput label="6-digit code from your authenticator app" value={code} onChange={setCode} invalid={!!error} />
      {error && <p className="field-error">{error}</p>}
    </Dialog>
  );
}
