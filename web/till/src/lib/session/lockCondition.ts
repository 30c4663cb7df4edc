import type { DeviceView } from '../device/device';
import { isSharedTillFor } from '../device/device';
import type { Session } from '../offline/records';

/** Whether the till locks by itself and offers "Switch User" for this session. */
export function tillLockApplies(session: Session | null, device: DeviceView): boolean {
  if (!session || session.platform != null) return false;
  return isSharedTillFor(device, Array.isArray(session.user.branchIds) ? session.user.branchIds : []);
}
