// A key acts once per press. A key held down repeats (a long press, or a busy
// PC whose display server sees the release late): the repeat would press the
// next page's focused button, "New Sale" on the receipt, before anyone reads
// the change due. So a repeated Enter or function key does nothing, and
// neither does the press of a key that was already down when the page came:
// the page before says which keys were down as it went.
import { CarriedKeysSchema } from '../records/stored';
import { readStored } from '../records/storedRead';

const CARRIED = 'qln.keysDown';
// A page that takes longer than this to come is not reached by a held key's press.
const CARRIED_FOR_MS = 10_000;

/** The keys that act on a page: Enter presses the focused button, F-keys take payment or search. */
export const actsOnPage = (key: string): boolean => key === 'Enter' || /^F([1-9]|1[0-2])$/.test(key);

function takeCarried(now: number): Set<string> {
  try {
    const raw = globalThis.sessionStorage?.getItem(CARRIED);
    globalThis.sessionStorage?.removeItem(CARRIED);
    if (raw == null) return new Set();
    const carried = readStored(CarriedKeysSchema, JSON.parse(raw), `sessionStorage ${CARRIED}`);
    const fresh = !!carried && now - carried.at >= 0 && now - carried.at <= CARRIED_FOR_MS;
    return fresh ? new Set(carried.keys) : new Set();
  } catch {
    return new Set();
  }
}

const guarded = new WeakSet<EventTarget>();

/**
 * Installs the guard on this document's window, before any page listener:
 * its capturing listener runs first and stops what must not act.
 */
export function guardHeldKeys(target: EventTarget = window, now = Date.now()): void {
  if (guarded.has(target)) return;
  guarded.add(target);
  const down = new Set<string>();
  const heldOver = takeCarried(now);
  target.addEventListener(
    'keydown',
    (e) => {
      const event = e as KeyboardEvent;
      if (!actsOnPage(event.key)) return;
      if (event.repeat || heldOver.has(event.key)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        return;
      }
      down.add(event.key);
    },
    true,
  );
  target.addEventListener(
    'keyup',
    (e) => {
      const { key } = e as KeyboardEvent;
      down.delete(key);
      heldOver.delete(key);
    },
    true,
  );
  // Focus leaving the window loses the releases: nothing counts as held then.
  target.addEventListener('blur', () => {
    down.clear();
    heldOver.clear();
  });
  // Only what was pressed here: a release lost on the way ends with this page.
  target.addEventListener('pagehide', () => {
    const keys = [...down];
    try {
      if (keys.length > 0) globalThis.sessionStorage?.setItem(CARRIED, JSON.stringify({ keys, at: Date.now() }));
    } catch {
      // no storage: the next page cannot tell a held key from a new press
    }
  });
}
