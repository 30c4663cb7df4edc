// The printer dialog's form: read from saved settings and turned into settings.
import type { PrinterSettings } from '../../lib/desktop/desktopBridge';

export interface PrinterForm {
  connection: 'system' | 'network';
  printerName: string;
  host: string;
  port: string;
  paperWidth: '80' | '58';
  cashDrawer: boolean;
}

export const emptyForm: PrinterForm = {
  connection: 'system',
  printerName: '',
  host: '',
  port: '9100',
  paperWidth: '80',
  cashDrawer: false,
};

const MAX_PORT = 65535;

export function formFromSaved(saved: Record<string, unknown> | null, printers: readonly string[]): PrinterForm {
  if (!saved) return { ...emptyForm, printerName: printers[0] ?? '' };
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  const network = saved.connection === 'network';
  return {
    connection: network ? 'network' : 'system',
    // A network printer saved: the installed tab still starts on a printer, so choosing it takes.
    printerName: network ? (printers[0] ?? '') : text(saved.printerName),
    host: network ? text(saved.host) : '',
    port: network && typeof saved.port === 'number' ? String(saved.port) : emptyForm.port,
    paperWidth: saved.paperWidth === '58' ? '58' : '80',
    cashDrawer: saved.cashDrawer === true,
  };
}

/** A port the settings cannot hold (empty, unreadable, above 65535) goes as 0, which the program refuses with the port's own message. */
export function portOf(text: string): number {
  const port = /^\d+$/.test(text) ? Number(text) : 0;
  return port <= MAX_PORT ? port : 0;
}

export function settingsFromForm(form: PrinterForm): PrinterSettings {
  const { paperWidth, cashDrawer } = form;
  return form.connection === 'system'
    ? { connection: 'system', printerName: form.printerName, paperWidth, cashDrawer }
    : { connection: 'network', host: form.host.trim(), port: portOf(form.port), paperWidth, cashDrawer };
}

export const formReady = (form: PrinterForm) =>
  form.connection === 'system' ? form.printerName !== '' : form.host.trim() !== '' && form.port !== '';

export const digitsOnly = (text: string) => text.replace(/\D/g, '');
