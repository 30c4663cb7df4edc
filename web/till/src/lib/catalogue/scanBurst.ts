// Telling a scanner from a person at the keyboard: a scanner types a whole
// code with its keys less than 30 ms apart and ends it with Enter; a person's
// keys come further apart. Used where a scan must not be taken for typing.
export const SCAN_KEY_GAP_MS = 30;
// Shorter bursts happen when a person's fingers roll over two or three keys.
export const SCAN_MIN_KEYS = 6;

export interface BurstKey {
  key: string;
  /** milliseconds, from the event's clock */
  at: number;
  repeat?: boolean;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

/** Feeds the keys of a page one by one; `key` answers the scanned text at the Enter that ends a burst. */
export function scanBursts() {
  let text = '';
  let lastAt = Number.NEGATIVE_INFINITY;
  return {
    key(event: BurstKey): string | null {
      const close = event.at - lastAt < SCAN_KEY_GAP_MS;
      if (event.key === 'Shift') {
        // a scanner presses Shift for capitals and brackets: part of the burst
        if (!close) text = '';
        lastAt = event.at;
        return null;
      }
      lastAt = event.at;
      if (event.repeat || event.ctrlKey || event.altKey || event.metaKey) {
        text = '';
        return null;
      }
      if (event.key === 'Enter') {
        const scanned = close && text.length >= SCAN_MIN_KEYS ? text : null;
        text = '';
        return scanned;
      }
      if (event.key.length !== 1) {
        text = '';
        return null;
      }
      text = close ? text + event.key : event.key;
      return null;
    },
  };
}
