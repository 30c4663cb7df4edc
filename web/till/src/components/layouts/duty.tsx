// Whether the branch has a pharmacist on duty, for the pages inside the frame.
import { createContext, useContext } from 'react';
import type { Session } from '../../lib/offline/records';

export interface Duty {
  show: boolean;
  canSignOn: boolean;
  signOn: () => void;
}

const SIGN_ON_ROLES = ['pharmacist', 'superintendent', 'hospital_pharmacist'];

// Signing on as pharmacist on duty is the hosted application's dialog.
const signOnHosted = () => {};

export function dutyFor(session: Session): Duty {
  const branch = session.branch;
  return {
    show: !session.platform && !!branch && branch.kind !== 'warehouse' && !branch.pharmacistOnDuty,
    canSignOn: SIGN_ON_ROLES.includes(session.user.role) && session.viewingOnly !== true,
    signOn: signOnHosted,
  };
}

export const DutyContext = createContext<Duty>({ show: false, canSignOn: false, signOn: signOnHosted });
export const useDuty = () => useContext(DutyContext);
