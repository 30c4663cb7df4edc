// A stand-in for the desktop program's command bridge, with the offline store
// kept in memory. Any command can be made to fail.
export type Part = 'queue' | 'cache' | 'local';

export const STORE_FAILED = { code: 'store_failed', message: "This PC couldn't read or save the till's offline data." };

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
   * settings, what was printed), once a test sets it; until then the printer
   * commands answer null.
   */
  printer?: FakePrinter;
}

export interface FakePrinter {
  installed: string[];
  saved: Record<string, unknown> | null;
  printed: unknown[];
}

export const PRINTER_NOT_SET_UP = { code: 'printer_not_set_up', message: 'No receipt printer is set up on this PC.' };
export const DRAWER_NOT_SET_UP = { code: 'drawer_not_set_up', message: 'No cash drawer is set up on this PC.' };

const clone = (value: unknown) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

export type ShellSeed = Partial<Record<Part, Record<string, unknown>>>;

export interface FakeShellCore extends FakeShell {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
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

  function run(command: string, args: Record<string, unknown>): unknown {
    const part = args.part as Part;
    const { printer } = shell;
    if (printer) {
      const answer = printerAnswer(printer, command, args);
      if (answer !== undefined) return answer;
    }
    switch (command) {
      case 'store_get':
        return parts[part].has(args.key as string) ? clone(parts[part].get(args.key as string)) : null;
      case 'store_set':
        parts[part].set(args.key as string, clone(args.value));
        return null;
      case 'store_set_many':
        for (const [k, v] of args.entries as [string, unknown][]) parts[part].set(k, clone(v));
        return null;
      case 'store_delete':
        parts[part].delete(args.key as string);
        return null;
      case 'store_all':
        return sortedKeys(part).map((k) => clone(parts[part].get(k)));
      case 'store_keys':
        return sortedKeys(part);
      default:
        return null;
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
    async invoke(command: string, args: Record<string, unknown>) {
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
      return run(command, args);
    },
  };
  return shell;
}

// The answers of the printing commands; undefined for any other command.
function printerAnswer(printer: FakePrinter, command: string, args: Record<string, unknown>): unknown {
  switch (command) {
    case 'list_printers':
      return [...printer.installed];
    case 'printer_settings':
      return clone(printer.saved);
    case 'save_printer_settings':
      printer.saved = clone(args.settings);
      return null;
    case 'print_receipt':
      if ((args.settings ?? printer.saved) === null) throw PRINTER_NOT_SET_UP;
      printer.printed.push(clone(args.receipt));
      return null;
    case 'open_cash_drawer': {
      const settings = (args.settings ?? printer.saved) as Record<string, unknown> | null;
      if (settings === null) throw PRINTER_NOT_SET_UP;
      if (settings.cashDrawer !== true) throw DRAWER_NOT_SET_UP;
      return null;
    }
    default:
      return undefined;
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
