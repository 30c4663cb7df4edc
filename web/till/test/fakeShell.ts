// A stand-in for the desktop program's command bridge, with the offline store
// kept in memory. It answers as the program does (tests/native-answers.json
// holds both to the same table); any command can be made to fail.
import {
  Args,
  DRAWER_NOT_SET_UP,
  PRINTER_NOT_SET_UP,
  Refused,
  STORE_FAILED,
  connectionProblem,
  invalidStore,
  notFound,
  printerDidNotTake,
  readAny,
  readEntries,
  readReceipt,
  readSettings,
  readString,
  type Settings,
} from './fakeShellRules';

export { DRAWER_NOT_SET_UP, PRINTER_NOT_SET_UP, STORE_FAILED };

export type Part = 'queue' | 'cache' | 'local';
const PARTS: readonly string[] = ['queue', 'cache', 'local'];

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeShell {
  calls: Call[];
  parts: Record<Part, Map<string, unknown>>;
  /** Rejects the next `times` calls of the command (every call when times is Infinity). */
  fail(command: string, times?: number, reason?: unknown): void;
  /** Rejects every call the test picks, until cleared with null. */
  failWhen(pick: ((call: Call) => boolean) | null, reason?: unknown): void;
  /** Keeps every call the test picks waiting until the returned release is called. */
  hold(pick: (call: Call) => boolean): () => void;
  commands(): string[];
  entries(part: Part): [string, unknown][];
  /**
   * The receipt printer as the program would keep it (installed names, the saved
   * settings, what was printed); until a test sets it, a PC with no printer
   * installed and none saved. Network printers take every job.
   */
  printer?: FakePrinter;
}

export interface FakePrinter {
  installed: string[];
  /** As printer.json holds it: a value that does not read as settings is a damaged file. */
  saved: unknown;
  printed: unknown[];
}

const clone = (value: unknown) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

export type ShellSeed = Partial<Record<Part, Record<string, unknown>>>;

export interface FakeShellCore extends FakeShell {
  invoke(command: string, args: unknown): Promise<unknown>;
}

/** The stand-in's store and its command answers, with no page globals (the page harness runs it in Node). */
export function createFakeShell(seed: ShellSeed = {}): FakeShellCore {
  const parts: Record<Part, Map<string, unknown>> = { queue: new Map(), cache: new Map(), local: new Map() };
  for (const [part, entries] of Object.entries(seed)) {
    for (const [k, v] of Object.entries(entries ?? {})) parts[part as Part].set(k, clone(v));
  }
  const failures = new Map<string, { times: number; reason: unknown }>();
  let picked: { pick: (call: Call) => boolean; reason: unknown } | null = null;
  let held: { pick: (call: Call) => boolean; released: Promise<void> } | null = null;
  const calls: Call[] = [];
  const sortedKeys = (part: Part) => [...parts[part].keys()].sort();

  function run(command: string, payload: unknown): unknown {
    const args = new Args(command, payload);
    // Every argument is read before the part is looked up.
    const partNamed = (part: string) => {
      if (!PARTS.includes(part)) throw invalidStore(part);
      return parts[part as Part];
    };
    const part = () => args.required('part', readString);
    const key = () => args.required('key', readString);
    switch (command) {
      case 'store_get': {
        const [p, k] = [part(), key()];
        const kept = partNamed(p);
        return kept.has(k) ? clone(kept.get(k)) : null;
      }
      case 'store_set': {
        const [p, k, value] = [part(), key(), args.required('value', readAny)];
        partNamed(p).set(k, clone(value));
        return null;
      }
      case 'store_set_many': {
        const [p, entries] = [part(), args.required('entries', readEntries)];
        const kept = partNamed(p);
        for (const [k, v] of entries) kept.set(k, clone(v));
        return null;
      }
      case 'store_delete': {
        const [p, k] = [part(), key()];
        partNamed(p).delete(k);
        return null;
      }
      case 'store_all': {
        const kept = partNamed(part());
        return [...kept.keys()].sort().map((k) => clone(kept.get(k)));
      }
      case 'store_keys':
        return [...partNamed(part()).keys()].sort();
      default:
        return printerAnswer(shell, command, args);
    }
  }

  const shell: FakeShellCore = {
    calls,
    parts,
    fail(command, times = 1, reason = STORE_FAILED) {
      failures.set(command, { times, reason });
    },
    failWhen(pick, reason = STORE_FAILED) {
      picked = pick ? { pick, reason } : null;
    },
    hold(pick) {
      let release = () => {};
      held = { pick, released: new Promise<void>((resolve) => (release = resolve)) };
      return () => {
        held = null;
        release();
      };
    },
    commands: () => calls.map((c) => c.command),
    entries: (part) => sortedKeys(part).map((k) => [k, parts[part].get(k)]),
    async invoke(command: string, args: unknown) {
      const call = { command, args: clone(args) };
      calls.push(call);
      await Promise.resolve();
      if (held?.pick(call)) await held.released;
      if (picked?.pick(call)) throw picked.reason;
      const failure = failures.get(command);
      if (failure && failure.times > 0) {
        failure.times -= 1;
        throw failure.reason;
      }
      try {
        return run(command, args);
      } catch (reason) {
        throw reason instanceof Refused ? reason.text : reason;
      }
    },
  };
  return shell;
}

function savedSettings(printer: FakePrinter | undefined): Settings | null {
  const read = readSettings(printer?.saved ?? null);
  return read.ok ? read.value : null;
}

// The job reaches the printer: an installed one, or any network printer.
function send(printer: FakePrinter | undefined, settings: Settings): void {
  const problem = connectionProblem(settings);
  if (problem) throw problem;
  if (settings.connection === 'system' && !(printer?.installed ?? []).includes(settings.printerName))
    throw printerDidNotTake(settings.printerName);
}

function printerAnswer(shell: FakeShell, command: string, args: Args): unknown {
  const { printer } = shell;
  switch (command) {
    case 'list_printers':
      return [...(printer?.installed ?? [])];
    case 'printer_settings':
      return savedSettings(printer);
    case 'save_printer_settings': {
      const settings = args.required('settings', readSettings);
      const problem = connectionProblem(settings);
      if (problem) throw problem;
      if (printer) printer.saved = clone(settings);
      else shell.printer = { installed: [], saved: clone(settings), printed: [] };
      return null;
    }
    case 'print_receipt': {
      const receipt = args.required('receipt', readReceipt);
      const settings = args.optional('settings', readSettings) ?? savedSettings(printer);
      if (!settings) throw PRINTER_NOT_SET_UP;
      send(printer, settings);
      printer?.printed.push(clone(receipt));
      return null;
    }
    case 'open_cash_drawer': {
      let settings = args.optional('settings', readSettings);
      if (!settings) {
        // Only the saved printer's drawer flag counts: given settings always pulse.
        settings = savedSettings(printer);
        if (!settings) throw PRINTER_NOT_SET_UP;
        if (!settings.cashDrawer) throw DRAWER_NOT_SET_UP;
      }
      send(printer, settings);
      return null;
    }
    default:
      throw notFound(command);
  }
}

export function installFakeShell(seed: ShellSeed = {}): FakeShell {
  const shell = createFakeShell(seed);
  const g = globalThis as Record<string, unknown>;
  g.isQuillonDesktop = true;
  g.quillonShell = { invoke: shell.invoke };
  return shell;
}

/** Puts entries straight into this origin's browser database, as an older page would have. */
export async function seedBrowserDatabase(part: 'queue' | 'cache', entries: [IDBValidKey, unknown][]): Promise<void> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open('qln-till', 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('queue');
      request.result.createObjectStore('cache');
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  await new Promise<void>((resolve, reject) => {
    const tx = db.transaction(part, 'readwrite');
    for (const [k, v] of entries) tx.objectStore(part).put(v, k);
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
  });
  db.close();
}
