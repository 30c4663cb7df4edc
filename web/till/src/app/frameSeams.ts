// What the features plug into the signed-in frame, which RequireSession hands
// them to: `useIdleLock` from the till lock, `useAutoSync` from the sync, and
// the duty notice, the search's `DutyLine`. A seam left out does nothing.
import { createElement } from 'react';
import type { FrameSeams } from '../components/layouts';
import { DutyLine } from '../features/search';
import { useIdleLock } from '../features/lock';
import { useAutoSync } from '../features/sync';

export const frameSeams: Partial<FrameSeams> = {
  DutyNotice: ({ switchPerson }) => createElement(DutyLine, { onSwitchUser: switchPerson ?? undefined }),
  useAutoSync,
  useIdleLock,
};
