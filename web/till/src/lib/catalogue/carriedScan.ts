// A scan made on a page that cannot sell (the receipt after a sale), carried to
// the counter's search in the window's session storage, so the next customer's
// first item is not lost on the way.
import { CarriedScanSchema } from '../records/stored';
import { readStored } from '../records/storedRead';

const KEY = 'qln.scan';
// Long enough for a loaded till to open the counter; a scan left behind by a
// page that never reached the counter is not entered much later.
const CARRIED_FOR_MS = 60_000;

export function carryScan(text: string, now = Date.now()): void {
  try {
    globalThis.sessionStorage?.setItem(KEY, JSON.stringify({ text, at: now }));
  } catch {
    // no storage: the scan is lost, as it would be without carrying
  }
}

/** The carried scan while it is fresh; reading leaves it, `dropCarriedScan` ends it. */
export function carriedScan(now = Date.now()): string | null {
  try {
    const raw = globalThis.sessionStorage?.getItem(KEY);
    if (raw == null) return null;
    const carried = readStored(CarriedScanSchema, JSON.parse(raw), `sessionStorage ${KEY}`);
    if (!carried) return null;
    const fresh = now - carried.at >= 0 && now - carried.at <= CARRIED_FOR_MS;
    return fresh && carried.text.trim() !== '' ? carried.text.trim() : null;
  } catch {
    return null;
  }
}

export function dropCarriedScan(): void {
  try {
    globalThis.sessionStorage?.removeItem(KEY);
  } catch {
    // no storage: nothing was carried
  }
}
