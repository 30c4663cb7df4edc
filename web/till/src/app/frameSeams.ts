// What the features plug into the signed-in frame: one line per seam.
import type { FrameSeams } from '../components/layouts';
import { useIdleLock } from '../features/lock/idleLock';

export const frameSeams: Partial<FrameSeams> = {
  useIdleLock,
};
