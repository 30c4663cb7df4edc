// What features plug into the signed-in frame, so that the frame imports none
// of them: the app's route modules name them and RequireSession provides them.
// A seam left out does nothing.
import { createContext, useContext, type ComponentType, type ReactNode } from 'react';
import type { Duty } from './duty';

export interface FrameSeams {
  /**
   * The idle lock (till lock): while `active` (a shared till of the user's
   * branches, not the maker's staff), call `lockTill` after the idle time.
   */
  useIdleLock(active: boolean, lockTill: () => void): void;
  /** The automatic sync: while `active` (additionally the till's branch is the session's). */
  useAutoSync(active: boolean): void;
  /** The duty notice among the frame's banners, in either layout, shown while `duty.show` holds. */
  DutyNotice: ComponentType<{ duty: Duty; switchPerson: (() => void) | null }> | null;
}

const unplugged = () => {};

export const UNPLUGGED_SEAMS: FrameSeams = { useIdleLock: unplugged, useAutoSync: unplugged, DutyNotice: null };

const SeamsContext = createContext<FrameSeams>(UNPLUGGED_SEAMS);

export function FrameSeamsProvider({ seams, children }: { seams: Partial<FrameSeams>; children: ReactNode }) {
  return <SeamsContext.Provider value={{ ...UNPLUGGED_SEAMS, ...seams }}>{children}</SeamsContext.Provider>;
}

export const useFrameSeams = () => useContext(SeamsContext);
