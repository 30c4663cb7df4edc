// What the features plug into the signed-in frame; one line per piece.
import type { FrameSeams } from '../components/layouts';
import { useAutoSync } from '../features/sync';

export const frameSeams: Partial<FrameSeams> = {
  useAutoSync,
};
