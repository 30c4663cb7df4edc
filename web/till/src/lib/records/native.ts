// What the desktop program answers to the pages' commands, one schema per
// reply. A reply is read through its schema before any page sees it.
import * as v from 'valibot';

/** A failed command as the program rejects it. */
export const NativeCommandError = v.object({ code: v.string(), message: v.string() });

const PaperAndDrawer = { paperWidth: v.picklist(['58', '80']), cashDrawer: v.boolean() };

/** The receipt printer, as the pages send it and the program answers it. */
export const PrinterSettings = v.variant('connection', [
  v.object({ connection: v.literal('system'), printerName: v.string(), ...PaperAndDrawer }),
  v.object({
    connection: v.literal('network'),
    host: v.string(),
    port: v.pipe(v.number(), v.integer(), v.minValue(0), v.maxValue(65535)),
    ...PaperAndDrawer,
  }),
]);
export type PrinterSettings = v.InferOutput<typeof PrinterSettings>;

/** Any JSON value the store kept; the caller reads it through the record's own schema. */
const StoredValue = v.unknown();

/** The answer of each command the pages call. */
export const nativeReplies = {
  list_printers: v.array(v.string()),
  printer_settings: v.nullable(PrinterSettings),
  save_printer_settings: v.null(),
  print_receipt: v.null(),
  open_cash_drawer: v.null(),
  store_get: StoredValue,
  store_set: v.null(),
  store_set_many: v.null(),
  store_delete: v.null(),
  store_all: v.array(StoredValue),
  store_keys: v.array(v.string()),
} as const;

export type NativeCommand = keyof typeof nativeReplies;
export type NativeReply<C extends NativeCommand> = v.InferOutput<(typeof nativeReplies)[C]>;

/** The reply read through its command's schema; none when it does not fit. */
export function readNativeReply<C extends NativeCommand>(
  command: C,
  reply: unknown,
): { ok: true; value: NativeReply<C> } | { ok: false } {
  const read = v.safeParse(nativeReplies[command], reply);
  return read.success ? { ok: true, value: read.output as NativeReply<C> } : { ok: false };
}

/** The code and message of a rejection that is the program's own error; none for anything else. */
export function readNativeRejection(reason: unknown): v.InferOutput<typeof NativeCommandError> | null {
  const read = v.safeParse(NativeCommandError, reason);
  return read.success ? read.output : null;
}
