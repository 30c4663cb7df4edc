// The one module that calls the desktop program's commands.

export type StorePart = 'queue' | 'cache' | 'local';
export type StoreEntry = [key: string, value: unknown];
/** The receipt printer, as the pages send it and the program answers it. */
export type { PrinterConnection, PrinterSettings } from '../records/stored';
import type { PrinterSettings } from '../records/stored';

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

function toDesktopError(reason: unknown): DesktopError {
  if (reason !== null && typeof reason === 'object' && 'code' in reason && 'message' in reason) {
    return new DesktopError(String(reason.code), String(reason.message));
  }
  return new DesktopError('desktop_failed', DESKTOP_FAILED_MESSAGE);
}

async function call<T>(command: string, args: Record<string, unknown>): Promise<T> {
  try {
    const shell = shellGlobals().quillonShell;
    if (!shell) throw new Error('no command bridge');
    return (await shell.invoke(command, args)) as T;
  } catch (reason) {
    throw toDesktopError(reason);
  }
}

export const desktopBridge = {
  available(): boolean {
    return Boolean(shellGlobals().isQuillonDesktop);
  },
  listPrinters: () => call<string[]>('list_printers', {}),
  printerSettings: () => call<PrinterSettings | null>('printer_settings', {}),
  savePrinterSettings: (settings: PrinterSettings) => call<null>('save_printer_settings', { settings }),
  printReceipt: (receipt: Receipt, settings?: PrinterSettings | null) =>
    call<null>('print_receipt', { receipt, settings: settings ?? null }),
  openCashDrawer: (settings?: PrinterSettings | null) => call<null>('open_cash_drawer', { settings: settings ?? null }),
  store: {
    async get(part: StorePart, key: string): Promise<unknown> {
      const value = await call<unknown>('store_get', { part, key });
      return value === null ? undefined : value;
    },
    set: (part: StorePart, key: string, value: unknown) => call<null>('store_set', { part, key, value }),
    setMany: (part: StorePart, entries: StoreEntry[]) => call<null>('store_set_many', { part, entries }),
    delete: (part: StorePart, key: string) => call<null>('store_delete', { part, key }),
    all: (part: StorePart) => call<unknown[]>('store_all', { part }),
    keys: (part: StorePart) => call<string[]>('store_keys', { part }),
  },
};
