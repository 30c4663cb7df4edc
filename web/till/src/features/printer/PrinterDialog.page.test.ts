// @vitest-environment node
// The printer dialog on the built receipt page, opened from "Receipt Printer
// Settings" with a printer already saved.
import { describe, expect, it } from 'vitest';
import { counterSeed, QUEUED } from '../../../test/counterSeed';
import { pagesForSuite, shot } from '../../../test/pages/harness';

const pages = pagesForSuite();

describe('the printer dialog', { timeout: 120_000 }, () => {
  it('after a network printer was saved, offers the installed printers with the first chosen, and saves it', async () => {
    const seed = counterSeed();
    const till = await pages.open(`/pos/offline-receipt?n=${QUEUED.offlineNumber}`, {
      offline: true,
      ...seed,
      store: { ...seed.store, queue: { [QUEUED.clientOpId]: QUEUED } },
    });
    const { page, shell } = till;
    const printer = (shell.printer = {
      installed: ['EPSON TM-T20III', 'Star TSP143'],
      saved: { connection: 'network', host: '192.168.1.50', port: 9100, paperWidth: '58', cashDrawer: true },
      printed: [],
    });
    await page.getByRole('button', { name: 'Receipt Printer Settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Receipt Printer' });
    await expect.poll(() => dialog.getByLabel("Printer's IP address").inputValue()).toBe('192.168.1.50');

    await dialog.getByRole('tab', { name: 'Installed on This PC' }).click();
    const list = dialog.getByLabel('Printer', { exact: true });
    await expect.poll(() => list.inputValue()).toBe('EPSON TM-T20III');
    expect(await list.locator('option').allTextContents()).toEqual(['EPSON TM-T20III', 'Star TSP143']);
    expect(await dialog.getByRole('button', { name: 'Save Printer' }).isDisabled()).toBe(false);
    await shot(page, 'printer-dialog-installed-after-network');

    await dialog.getByRole('button', { name: 'Save Printer' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(printer.saved).toEqual({
      connection: 'system',
      printerName: 'EPSON TM-T20III',
      paperWidth: '58',
      cashDrawer: true,
    });
    expect(till.errors).toEqual([]);
    await till.close();
  });
});
