// Whether a pharmacist is on duty for the session's branch.
import type { Session } from '../records/stored';

export const pharmacistOnDuty = (session: Session | null | undefined): boolean =>
  !!session && (session.onDuty === true || session.branch?.pharmacistOnDuty === true);
