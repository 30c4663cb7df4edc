// Where this device is a till, seen from the branch a user works at.
import type { DeviceView } from '../device/device';

export type Placement =
  | { kind: 'none' }
  | { kind: 'here'; tillName: string }
  | { kind: 'mine'; tillName: string; branchName: string }
  | { kind: 'elsewhere' };

export function placeDevice(
  device: Pick<DeviceView, 'token' | 'branchId' | 'branchName' | 'tillName'>,
  branchId: string,
  myBranches: readonly { id: string; name?: string }[],
): Placement {
  if (!device.token) return { kind: 'none' };
  const tillName = device.tillName || 'a till';
  if (device.branchId === branchId) return { kind: 'here', tillName };
  const mine = myBranches.find((b) => b.id === device.branchId);
  if (mine) return { kind: 'mine', tillName, branchName: device.branchName || mine.name || '' };
  return { kind: 'elsewhere' };
}

export function placementText(place: Placement, branchName?: string | null): string | undefined {
  const here = branchName || 'this branch';
  if (place.kind === 'mine') {
    return `This device is ${place.tillName} at ${place.branchName}, not at ${here}. A device is a till at one branch only.`;
  }
  if (place.kind === 'elsewhere') {
    return `This device is registered as a till at a branch you don’t work at, so it can’t be a till at ${here}.`;
  }
  return undefined;
}
