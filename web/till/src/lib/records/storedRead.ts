// Reads a stored value through its schema. A value that does not fit is
// skipped by the caller and left where it is (a later program may read it),
// and reported once per key and page to whoever listens: the pages' error
// reporter, installed by the app.
import * as v from 'valibot';

export interface StoredFault {
  /** Where the value lives: the store part and key, or the storage key. */
  where: string;
  message: string;
}

type Listener = (fault: StoredFault) => void;

const listeners = new Set<Listener>();
const reported = new Set<string>();

/** Hears each stored value that does not fit, once per place and page. */
export function onStoredFault(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function reportStoredFault(where: string, message: string): void {
  if (reported.has(where)) return;
  reported.add(where);
  for (const listener of [...listeners]) {
    try {
      listener({ where, message });
    } catch {
      // a listener never stops a read
    }
  }
}

/** The value read through the schema; undefined when absent, and when it does not fit (reported). */
export function readStored<S extends v.GenericSchema>(
  schema: S,
  value: unknown,
  where: string,
): v.InferOutput<S> | undefined {
  if (value === undefined) return undefined; // nothing stored there
  const read = v.safeParse(schema, value);
  if (read.success) return read.output;
  reportStoredFault(where, `Stored record ${where} does not fit: ${v.summarize(read.issues)}`);
  return undefined;
}

/** The items of a stored list that fit; the others skipped and reported. */
export function readStoredList<S extends v.GenericSchema>(
  schema: S,
  values: readonly unknown[],
  where: (value: unknown, at: number) => string,
): v.InferOutput<S>[] {
  const fit: v.InferOutput<S>[] = [];
  values.forEach((value, at) => {
    const read = readStored(schema, value, where(value, at));
    if (read !== undefined) fit.push(read);
  });
  return fit;
}

// A slice of a long list read at once: a key pressed meanwhile waits at most this long.
const SLICE_MS = 8;

// The next task, after input and painting due: a message, which a timer's
// clamp to 4 ms never holds back.
const nextTask = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });

/** As `readStoredList`, in slices of a few milliseconds: a long list never holds the page. */
export async function readStoredListInSlices<S extends v.GenericSchema>(
  schema: S,
  values: readonly unknown[],
  where: (value: unknown, at: number) => string,
): Promise<v.InferOutput<S>[]> {
  const fit: v.InferOutput<S>[] = [];
  let sliceFrom = performance.now();
  for (let at = 0; at < values.length; at++) {
    if (performance.now() - sliceFrom >= SLICE_MS) {
      await nextTask();
      sliceFrom = performance.now();
    }
    const read = readStored(schema, values[at], where(values[at], at));
    if (read !== undefined) fit.push(read);
  }
  return fit;
}
