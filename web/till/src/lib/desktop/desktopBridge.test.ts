import { describe, expect, it } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';

const NETWORK_PRINTER = {
  connection: 'network',
  host: '192.168.1.50',
  port: 9100,
  paperWidth: '80',
  cashDrawer: true,
} as const;

const load = () => import('./desktopBridge');

describe('desktopBridge', () => {
  it('knows it is inside the desktop program from any truthy marker', async () => {
    const { desktopBridge } = await load();
    expect(desktopBridge.available()).toBe(false);
    (globalThis as Record<string, unknown>).isQuillonDesktop = 1;
    expect(desktopBridge.available()).toBe(true);
  });

  it('sends each command with its argument object', async () => {
    const shell = installFakeShell();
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

  it('fails with desktop_failed when there is no command bridge', async () => {
    const { desktopBridge } = await load();
    await expect(desktopBridge.listPrinters()).rejects.toMatchObject({ code: 'desktop_failed' });
  });
});
