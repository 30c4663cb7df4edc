// The desktop program's rules for reading command arguments and checking a
// printer, as fakeShell needs them to answer as the program does. The table in
// tests/native-answers.json holds both to the same answers.

export const STORE_FAILED = { code: 'store_failed', message: "This PC couldn't read or save the till's offline data." };
export const PRINTER_NOT_SET_UP = { code: 'printer_not_set_up', message: 'No receipt printer is set up on this PC.' };
export const DRAWER_NOT_SET_UP = { code: 'drawer_not_set_up', message: 'No cash drawer is set up on this PC.' };

export const invalidStore = (part: string) => ({
  code: 'invalid_store',
  message: `There is no offline store called "${part}".`,
});
export const printerDidNotTake = (name: string) => ({
  code: 'printer_failed',
  message: `The printer "${name}" didn't take the receipt. Check it is switched on and has paper.`,
});
const invalidPrinter = (message: string) => ({ code: 'invalid_printer', message });
export const CHOOSE_PRINTER = invalidPrinter('Choose a printer.');
export const ENTER_ADDRESS = invalidPrinter("Enter the printer's IP address, for example 192.168.1.50.");
export const NOT_SHOP_NETWORK = invalidPrinter(
  "The printer must be on this shop's network: an address starting 192.168., 10. or 172.16. to 172.31.",
);
export const ENTER_PORT = invalidPrinter("Enter the printer's port. Most receipt printers use 9100.");

/** The shell's own refusal: a plain text, never an object with code and message. */
export class Refused {
  constructor(readonly text: string) {}
}
export const notFound = (command: string) => new Refused(`command "${command}" not found`);

type Read<T> = { ok: true; value: T } | { ok: false; reason: string };
const ok = <T>(value: T): Read<T> => ({ ok: true, value });
const no = (reason: string): Read<never> => ({ ok: false, reason });

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const isWhole = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0;

/** The named arguments of one call, read in the program's order and with its refusals. */
export class Args {
  constructor(
    private readonly command: string,
    private readonly payload: unknown,
  ) {}

  private member(key: string): unknown {
    if (!isObject(this.payload) || !(key in this.payload)) return undefined;
    return this.payload[key];
  }

  required<T>(key: string, read: (v: unknown) => Read<T>): T {
    const v = this.member(key);
    if (v === undefined) throw new Refused(`command "${this.command}" is missing its argument "${key}"`);
    return this.check(key, read(v));
  }

  optional<T>(key: string, read: (v: unknown) => Read<T>): T | null {
    const v = this.member(key);
    return v === undefined || v === null ? null : this.check(key, read(v));
  }

  private check<T>(key: string, read: Read<T>): T {
    if (!read.ok) throw new Refused(`argument "${key}" of command "${this.command}" is not valid: ${read.reason}`);
    return read.value;
  }
}

export const readString = (v: unknown): Read<string> => (typeof v === 'string' ? ok(v) : no('expected a string'));
export const readAny = (v: unknown): Read<unknown> => ok(v);

export function readEntries(v: unknown): Read<[string, unknown][]> {
  if (!Array.isArray(v)) return no('expected an array of entries');
  for (const [i, entry] of v.entries()) {
    if (!Array.isArray(entry) || entry.length !== 2 || typeof entry[0] !== 'string')
      return no(`entry ${i}: expected an array of a string key and a value`);
  }
  return ok(v as [string, unknown][]);
}

export type Settings =
  | { connection: 'system'; printerName: string; paperWidth: '58' | '80'; cashDrawer: boolean }
  | { connection: 'network'; host: string; port: number; paperWidth: '58' | '80'; cashDrawer: boolean };

// "58", or the one-member form {"58": null}.
function oneName(v: unknown): string | undefined {
  if (typeof v === 'string') return v;
  if (isObject(v)) {
    const keys = Object.keys(v);
    if (keys.length === 1 && v[keys[0]] === null) return keys[0];
  }
  return undefined;
}

export function readSettings(v: unknown): Read<Settings> {
  if (!isObject(v)) return no('printer settings must be an object');
  let paperWidth: '58' | '80' | undefined;
  if ('paperWidth' in v) {
    const name = oneName(v.paperWidth);
    if (name !== '58' && name !== '80') return no('"paperWidth" must be "58" or "80"');
    paperWidth = name;
  }
  let cashDrawer = false;
  if ('cashDrawer' in v) {
    if (typeof v.cashDrawer !== 'boolean') return no('"cashDrawer" must be true or false');
    cashDrawer = v.cashDrawer;
  }
  if (!paperWidth) return no('missing field "paperWidth"');
  if (!('connection' in v)) return no('missing field "connection"');
  const tag = v.connection === 0 ? 'system' : v.connection === 1 ? 'network' : v.connection;
  if (tag === 'system') {
    if (typeof v.printerName !== 'string') return no('"printerName" must be a string');
    return ok({ connection: 'system', printerName: v.printerName, paperWidth, cashDrawer });
  }
  if (tag === 'network') {
    if (typeof v.host !== 'string') return no('"host" must be a string');
    if (!isWhole(v.port) || v.port > 65535) return no('"port" must be a whole number from 0 to 65535');
    return ok({ connection: 'network', host: v.host, port: v.port, paperWidth, cashDrawer });
  }
  return no('"connection" must be "system" or "network"');
}

function readLine(v: unknown): Read<unknown> {
  // A line is an object by key or an array of its kind and fields in order.
  const fields = (names: string[]): Record<string, unknown> | null => {
    if (!Array.isArray(v)) return v as Record<string, unknown>;
    if (v.length - 1 > names.length) return null;
    return Object.fromEntries(names.flatMap((n, i) => (i + 1 < v.length ? [[n, v[i + 1]]] : [])));
  };
  if (!Array.isArray(v) && !isObject(v)) return no('a line must be an object or an array');
  const kind = Array.isArray(v) ? v[0] : v.kind;
  if (typeof kind !== 'string') return no('"kind" must be a string');
  const bool = (f: Record<string, unknown>, key: string) => !(key in f) || typeof f[key] === 'boolean';
  const text = (f: Record<string, unknown>, key: string) => typeof f[key] === 'string';
  if (kind === 'text') {
    const f = fields(['text', 'align', 'bold', 'large']);
    const align = f && 'align' in f ? oneName(f.align) : 'left';
    if (
      !f ||
      !text(f, 'text') ||
      !['left', 'center', 'right'].includes(align ?? '') ||
      !bool(f, 'bold') ||
      !bool(f, 'large')
    )
      return no('not a text line');
    return ok(v);
  }
  if (kind === 'pair') {
    const f = fields(['left', 'right', 'bold']);
    if (!f || !text(f, 'left') || !text(f, 'right') || !bool(f, 'bold')) return no('not a pair line');
    return ok(v);
  }
  if (kind === 'rule') return fields([]) ? ok(v) : no('a rule line holds no fields');
  if (kind === 'feed') {
    const f = fields(['lines']);
    if (!f || ('lines' in f && !(isWhole(f.lines) && f.lines <= 255))) return no('not a feed line');
    return ok(v);
  }
  return no(`unknown kind "${kind}"`);
}

export function readReceipt(v: unknown): Read<unknown> {
  let lines: unknown;
  if (isObject(v)) {
    if (!('lines' in v)) return no('missing field "lines"');
    lines = v.lines;
  } else if (Array.isArray(v)) {
    if (v.length !== 1) return no('a receipt array holds exactly one element');
    lines = v[0];
  } else return no('a receipt must be an object or an array');
  if (!Array.isArray(lines)) return no('"lines" must be an array');
  for (const [i, line] of lines.entries()) {
    const read = readLine(line);
    if (!read.ok) return no(`line ${i}: ${read.reason}`);
  }
  return ok(v);
}

function ipv4(text: string): number[] | null {
  const parts = text.split('.');
  if (parts.length !== 4 || !parts.every((p) => /^(0|[1-9][0-9]{0,2})$/.test(p))) return null;
  const bytes = parts.map(Number);
  return bytes.every((b) => b <= 255) ? bytes : null;
}

/** The program's check of a connection before anything is sent; null when it passes. */
export function connectionProblem(settings: Settings): { code: string; message: string } | null {
  if (settings.connection === 'system') return settings.printerName.trim() === '' ? CHOOSE_PRINTER : null;
  const host = settings.host.trim();
  const v4 = ipv4(host);
  const v6 = v4 ? null : /^[0-9a-f:]+$/i.test(host) && host.includes(':') ? host.toLowerCase() : null;
  if (!v4 && !v6) return ENTER_ADDRESS;
  const shop = v4
    ? v4[0] === 10 ||
      (v4[0] === 172 && v4[1] >= 16 && v4[1] <= 31) ||
      (v4[0] === 192 && v4[1] === 168) ||
      (v4[0] === 169 && v4[1] === 254)
    : /^f[cd]|^fe[89ab]/.test(v6 ?? '');
  if (!shop) return NOT_SHOP_NETWORK;
  return settings.port === 0 ? ENTER_PORT : null;
}
