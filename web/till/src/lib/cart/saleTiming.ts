// How long a sale took and how much handling it needed, kept in page memory
// only: a full page load between counter and payment loses it.
import type { SaleTiming } from '../records/stored';

/** The counters while a sale is timed; `firstItemAt` in milliseconds. */
type Counters = Omit<SaleTiming, 'firstItemAt' | 'paidAt'> & { firstItemAt: number };

// A scanner types a whole code within a few milliseconds; its burst counts as one key.
const BURST_GAP_MS = 30;

let counters: Counters | null = null;
let lastKeyAt = Number.NEGATIVE_INFINITY;
let installed = false;

function onPointerDown(): void {
  if (!counters) return;
  counters.taps += 1;
  counters.tapsAfterLastItem += 1;
}

function onKeyDown(event: KeyboardEvent): void {
  const now = Date.now();
  const apart = now - lastKeyAt > BURST_GAP_MS;
  lastKeyAt = now;
  if (counters && apart && !event.repeat) counters.keys += 1;
}

export const saleTiming = {
  /** Listens on the window once per page load, however often it is called. */
  installTimingListeners(): void {
    if (installed || typeof window === 'undefined') return;
    installed = true;
    window.addEventListener('pointerdown', onPointerDown, { capture: true, passive: true });
    window.addEventListener('keydown', onKeyDown, { capture: true, passive: true });
  },

  /** kind "scan", "search", or anything else for a quick add */
  added(kind: string): void {
    if (!counters) {
      counters = {
        firstItemAt: Date.now(),
        taps: 0,
        keys: 0,
        tapsAfterLastItem: 0,
        scans: 0,
        searches: 0,
        quickAdds: 0,
      };
    }
    counters.tapsAfterLastItem = 0;
    if (kind === 'scan') counters.scans += 1;
    else if (kind === 'search') counters.searches += 1;
    else counters.quickAdds += 1;
  },

  snapshot(): SaleTiming | undefined {
    if (!counters) return undefined;
    const { firstItemAt, ...counts } = counters;
    return { firstItemAt: new Date(firstItemAt).toISOString(), paidAt: new Date().toISOString(), ...counts };
  },

  startedAt(): string | undefined {
    return counters ? new Date(counters.firstItemAt).toISOString() : undefined;
  },

  reset(): void {
    counters = null;
  },

  peek(): Counters | undefined {
    return counters ? { ...counters } : undefined;
  },
};
