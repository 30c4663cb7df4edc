// Whether a pharmacist is on duty, and the duty context the app frame provides
// so that the notices can offer a sign-on.
import { createContext, useContext } from 'react';
import type { Session } from '../offline/records';

export const pharmacistOnDuty = (session: Session | null | undefined): boolean =>
  !!session && (session.onDuty === true || session.branch?.pharmacistOnDuty === true);

export interface DutyContextValue {
  show: boolean;
  canSignOn: boolean;
  signOn: () => void;
}

export const DutyContext = createContext<DutyContextValue>({ show: false, canSignOn: false, signOn: () => {} });

export const useDuty = () => useContext(DutyContext);
