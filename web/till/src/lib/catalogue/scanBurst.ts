// Telling a scanner from a person at the keyboard: a scanner types a whole
// code with its keys less than 30 ms apart and ends it with Enter; a person's
// keys come further apart. Used where a scan must not be taken for typing.
import { isWholeCode } from './parseGs1';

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
  /** the key goes somewhere new, or into an empty field: what was typed before it is not part of this text */
  fresh?: boolean;
}

export interface Burst {
  /** the keys of the burst itself */
  burst: string;
  /**
   * Every key typed into the same place since it was empty, the focus came or an
   * editing key, ending with the burst: a scanner's first keys can come slower
   * than the burst's and are then only here.
   */
  typed: string;
}

/** Feeds the keys of a page one by one; `key` answers the scanned text at the Enter that ends a burst. */
export function scanBursts() {
  let text = '';
  let typed = '';
  let lastAt = Number.NEGATIVE_INFINITY;
  return {
    key(event: BurstKey): Burst | null {
      const close = event.at - lastAt < SCAN_KEY_GAP_MS;
      if (event.fresh && event.key !== 'Enter') typed = '';
      if (event.key === 'Shift') {
        // a scanner presses Shift for capitals and brackets: part of the burst
        if (!close) text = '';
        lastAt = event.at;
        return null;
      }
      lastAt = event.at;
      if (event.repeat || event.ctrlKey || event.altKey || event.metaKey) {
        text = '';
        typed = '';
        return null;
      }
      if (event.key === 'Enter') {
        const scanned = close && text.length >= SCAN_MIN_KEYS ? { burst: text, typed } : null;
        text = '';
        typed = '';
        return scanned;
      }
      if (event.key.length !== 1) {
        text = '';
        typed = '';
        return null;
      }
      text = close ? text + event.key : event.key;
      typed += event.key;
      return null;
    },
  };
}

/**
 * The whole code a burst ended, or null when the page cannot tell one: under
 * load a scanner's first keys can come slower than its burst, so the burst may
 * hold only the code's tail, while what was typed since the field was empty
 * holds it all. Neither a tail nor typing before a scan is ever a whole code.
 */
export function wholeScan({ burst, typed }: Burst): string | null {
  return typed.endsWith(burst) && isWholeCode(typed) ? typed : null;
}
