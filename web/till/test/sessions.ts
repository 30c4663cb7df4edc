// Sessions and device views for page tests.
import type { DeviceView } from '../src/lib/device/device';
import type { Session } from '../src/lib/offline/records';

type SessionChanges = Omit<Partial<Session>, 'user'> & { user?: Partial<Session['user']> };

export function makeSession(changes: SessionChanges = {}): Session {
  const { user, ...rest } = changes;
  return {
    user: {
      id: 'u-ada',
      name: 'Ada Obi',
      initials: 'AO',
      role: 'cashier',
      roleLabel: 'Cashier',
      branchIds: ['b-ikeja'],
      needsTwoStep: false,
      ...user,
    },
    branch: { id: 'b-ikeja', name: 'Ikeja Branch', live: true, kind: 'community', pharmacistOnDuty: true },
    permissions: ['sell'],
    onDuty: false,
    limits: { discountPct: 0, discountKobo: 0 },
    needsStepUp: true,
    ...rest,
  };
}

export function makeDevice(changes: Partial<DeviceView> = {}): DeviceView {
  return {
    token: 'd1.x.till-2',
    branchId: 'b-ikeja',
    branchName: 'Ikeja Branch',
    tillName: 'Till 2',
    tillId: 'till-2',
    sharedTill: true,
    source: 'device',
    ...changes,
  };
}

/** The device record as local storage and the store keep it. */
export function deviceRecordText(view: DeviceView = makeDevice()): string {
  return JSON.stringify({
    token: view.token,
    branchId: view.branchId,
    branchName: view.branchName,
    tillName: view.tillName,
  });
}
