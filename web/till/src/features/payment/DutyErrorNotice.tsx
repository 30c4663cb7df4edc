// The payment page's notice when a sale needs a pharmacist who is not on duty.
import { Alert, Button, Icon } from '../../components/ui';
import { ApiError } from '../../lib/api/apiError';
import type { Session } from '../../lib/offline/records';
import { useDuty } from '../../components/layouts';
import { pharmacistOnDuty } from '../../lib/till';

export const NOT_ON_DUTY = 'No pharmacist is on duty at this branch.';

export const notOnDutyText = (error: unknown, fallback: string) =>
  error instanceof ApiError && error.code === 'not_on_duty' ? NOT_ON_DUTY : fallback;

export function DutyErrorNotice({
  error,
  duty,
  session,
}: {
  error: string | null;
  duty?: string;
  session: Session | null;
}) {
  const { canSignOn, signOn } = useDuty();
  const onDuty = pharmacistOnDuty(session);
  const dutyText = duty ?? (error === NOT_ON_DUTY ? NOT_ON_DUTY : undefined);
  const otherError = error && error !== NOT_ON_DUTY ? error : null;
  return (
    <>
      {!onDuty && dutyText && (
        <Alert
          tone="warning"
          action={
            canSignOn ? (
              <Button size="sm" onClick={signOn}>
                Sign On Now
              </Button>
            ) : undefined
          }
        >
          <Icon name="lock" size={16} /> {dutyText}{' '}
          {canSignOn ? 'Sign on here; entered details are kept.' : 'Ask a pharmacist to sign on.'}
        </Alert>
      )}
      {otherError && <Alert tone="danger">{otherError}</Alert>}
    </>
  );
}
