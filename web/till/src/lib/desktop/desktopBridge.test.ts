import { describe, expect, it } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';
import type { desktopBridge } from './desktopBridge';

type Bridge = typeof desktopBridge;

const NETWORK_PRINTER = {
  connection: 'network',
  host: '192.168.1.50',
  port: 9100,
  paperWidth: '80',
  cashDrawer: true,
} as const;

const SYSTEM_PRINTER = { connection: 'system', printerName: 'Till', paperWidth: '58', cashDrawer: false } as const;

const load = () => import('./desktopBridge');

// A command bridge that answers every call with this one reply.
function answerWith(reply: unknown) {
  const g = globalThis as Record<string, unknown>;
  g.isQuillonDesktop = true;
  g.quillonShell = { invoke: async () => reply };
}

describe('desktopBridge', () => {
  it('knows it is inside the desktop program from any truthy marker', async () => {
    const { desktopBridge } = await load();
    expect(desktopBridge.available()).toBe(false);
    (globalThis as Record<string, unknown>).isQuillonDesktop = 1;
    expect(desktopBridge.available()).toBe(true);
  });

  it('sends each command with its argument object', async () => {
    const shell = installFakeShell();
    shell.printer = { installed: ['Till'], saved: { ...SYSTEM_PRINTER, cashDrawer: true }, printed: [] };
    const { desktopBridge } = await load();
    await desktopBridge.listPrinters();
    await desktopBridge.printReceipt({ lines: [] });
    await desktopBridge.openCashDrawer();
    await desktopBridge.savePrinterSettings(NETWORK_PRINTER);
    await desktopBridge.store.setMany('queue', [['a', 1]]);
    expect(shell.calls).toEqual([
      { command: 'list_printers', args: {} },
      { command: 'print_receipt', args: { receipt: { lines: [] }, settings: null } },
      { command: 'open_cash_drawer', args: { settings: null } },
      { command: 'save_printer_settings', args: { settings: NETWORK_PRINTER } },
      { command: 'store_set_many', args: { part: 'queue', entries: [['a', 1]] } },
    ]);
  });

  it('reads a stored null as absent', async () => {
    installFakeShell({ local: { k: null } });
    const { desktopBridge } = await load();
    expect(await desktopBridge.store.get('local', 'k')).toBeUndefined();
    expect(await desktopBridge.store.get('local', 'missing')).toBeUndefined();
  });

  it.each([
    ['a command error', { code: 'printer_failed', message: 'Paper out' }, 'printer_failed', 'Paper out'],
    ['a refusal text', 'command not granted', 'desktop_failed', 'Something went wrong on this PC. Try again.'],
    ['an object without message', { code: 'x' }, 'desktop_failed', 'Something went wrong on this PC. Try again.'],
    ['an object without code', { message: 'm' }, 'desktop_failed', 'Something went wrong on this PC. Try again.'],
    ['null', null, 'desktop_failed', 'Something went wrong on this PC. Try again.'],
  ])('turns %s into a DesktopError', async (_name, reason, code, message) => {
    const shell = installFakeShell();
    shell.fail('list_printers', 1, reason);
    const { desktopBridge, DesktopError } = await load();
    const error = await desktopBridge.listPrinters().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(DesktopError);
    expect(error).toMatchObject({ code, message });
  });

  it.each([
    ['list_printers', { items: ['Till'] }, (b: Bridge) => b.listPrinters()],
    ['list_printers', ['Till', 3], (b: Bridge) => b.listPrinters()],
    ['printer_settings', { ...SYSTEM_PRINTER, connection: 'usb' }, (b: Bridge) => b.printerSettings()],
    ['printer_settings', { ...SYSTEM_PRINTER, paperWidth: 80 }, (b: Bridge) => b.printerSettings()],
    [
      'printer_settings',
      { connection: 'network', host: '10.0.0.5', port: '9100', paperWidth: '80', cashDrawer: false },
      (b: Bridge) => b.printerSettings(),
    ],
    ['print_receipt', 'printed', (b: Bridge) => b.printReceipt({ lines: [] })],
    ['open_cash_drawer', undefined, (b: Bridge) => b.openCashDrawer()],
    ['save_printer_settings', {}, (b: Bridge) => b.savePrinterSettings(SYSTEM_PRINTER)],
    ['store_all', { a: 1 }, (b: Bridge) => b.store.all('queue')],
    ['store_keys', ['a', 1], (b: Bridge) => b.store.keys('cache')],
    ['store_set', 0, (b: Bridge) => b.store.set('local', 'k', 1)],
  ])('fails %s with desktop_failed on the reply %j, which does not fit', async (_command, reply, run) => {
    answerWith(reply);
    const { desktopBridge, DesktopError } = await load();
    const error = await run(desktopBridge).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(DesktopError);
    expect(error).toMatchObject({ code: 'desktop_failed', message: 'Something went wrong on this PC. Try again.' });
  });

  it.each([
    ['printer settings', SYSTEM_PRINTER, (b: Bridge) => b.printerSettings()],
    ['no printer settings', null, (b: Bridge) => b.printerSettings()],
    ['a stored record', { sale: { total: 1 } }, (b: Bridge) => b.store.get('queue', 'k')],
    ['stored values', [1, 'a', null], (b: Bridge) => b.store.all('queue')],
  ])('passes %s on as the program answered them', async (_name, reply, run) => {
    answerWith(reply);
    const { desktopBridge } = await load();
    expect(await run(desktopBridge)).toEqual(reply);
  });

  it('fails with desktop_failed when there is no command bridge', async () => {
    const { desktopBridge } = await load();
    await expect(desktopBridge.listPrinters()).rejects.toMatchObject({ code: 'desktop_failed' });
  });
});
