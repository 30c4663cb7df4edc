// The one module that calls the desktop program's commands.

import {
  readNativeRejection,
  readNativeReply,
  type NativeCommand,
  type NativeReply,
  type PrinterSettings,
} from '../records/native';

export type StorePart = 'queue' | 'cache' | 'local';
export type StoreEntry = [key: string, value: unknown];
export type { PrinterSettings };
export type { PrinterConnection } from '../records/stored';

/** A printed receipt: lines the page has laid out, top to bottom. */
export type ReceiptLine =
  | { kind: 'text'; text: string; align?: 'left' | 'center' | 'right'; bold?: boolean; large?: boolean }
  | { kind: 'pair'; left: string; right: string; bold?: boolean }
  | { kind: 'rule' }
  | { kind: 'feed'; lines?: number };
export interface Receipt {
  lines: ReceiptLine[];
}

export const DESKTOP_FAILED_MESSAGE = 'Something went wrong on this PC. Try again.';

export class DesktopError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = 'DesktopError';
    this.code = code;
  }
}

interface ShellApi {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    isQuillonDesktop?: unknown;
    quillonShell?: ShellApi;
  }
}

function shellGlobals(): { isQuillonDesktop?: unknown; quillonShell?: ShellApi } {
  return globalThis as never;
}

const desktopFailed = () => new DesktopError('desktop_failed', DESKTOP_FAILED_MESSAGE);

function toDesktopError(reason: unknown): DesktopError {
  const error = readNativeRejection(reason);
  return error ? new DesktopError(error.code, error.message) : desktopFailed();
}

// An answer that does not fit its command's schema fails that call like any other failure.
async function call<C extends NativeCommand>(command: C, args: Record<string, unknown>): Promise<NativeReply<C>> {
  let reply: unknown;
  try {
    const shell = shellGlobals().quillonShell;
    if (!shell) throw new Error('no command bridge');
    reply = await shell.invoke(command, args);
  } catch (reason) {
    throw toDesktopError(reason);
  }
  const read = readNativeReply(command, reply);
  if (!read.ok) throw desktopFailed();
  return read.value;
}

export const desktopBridge = {
  available(): boolean {
    return Boolean(shellGlobals().isQuillonDesktop);
  },
  listPrinters: () => call('list_printers', {}),
  printerSettings: () => call('printer_settings', {}),
  savePrinterSettings: (settings: PrinterSettings) => call('save_printer_settings', { settings }),
  printReceipt: (receipt: Receipt, settings?: PrinterSettings | null) =>
    call('print_receipt', { receipt, settings: settings ?? null }),
  openCashDrawer: (settings?: PrinterSettings | null) => call('open_cash_drawer', { settings: settings ?? null }),
  store: {
    async get(part: StorePart, key: string): Promise<unknown> {
      const value = await call('store_get', { part, key });
      return value === null ? undefined : value;
    },
    set: (part: StorePart, key: string, value: unknown) => call('store_set', { part, key, value }),
    setMany: (part: StorePart, entries: StoreEntry[]) => call('store_set_many', { part, entries }),
    delete: (part: StorePart, key: string) => call('store_delete', { part, key }),
    all: (part: StorePart) => call('store_all', { part }),
    keys: (part: StorePart) => call('store_keys', { part }),
  },
};
