// @vitest-environment node
// The offline road's end in Chromium: the payment page queues the sale, the
// receipt page shows it, and the print button finds its printer.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { QueuedSale } from '../../src/lib/offline/queueRecords';
import { STORE_FAILED, type Call, type ShellSeed } from '../fakeShell';
import { pagesForSuite, shot, type OpenPage } from './harness';

const pages = pagesForSuite();

// The worked example, as the till holds it before the sale (shared with the program test).
const example = JSON.parse(
  readFileSync(resolve(__dirname, '../../../../tests/fixtures/till/worked-example.json'), 'utf8'),
) as { localStorage: Record<string, string>; store: ShellSeed };
const CART_KEY = 'qln.cart.br-vi';
const exampleCart = JSON.parse(example.localStorage[CART_KEY]);

const openPay = (path = '/pos/pay') =>
  pages.open(path, { offline: true, localStorage: example.localStorage, store: example.store });

const queued = (till: OpenPage) => till.shell.entries('queue').map(([, v]) => v as QueuedSale);
const storedCart = (till: OpenPage) => till.page.evaluate((key) => localStorage.getItem(key), CART_KEY);

describe('the payment page, offline', { timeout: 120_000 }, () => {
  it('queues one cash sale with its summary, opens the drawer once and shows the receipt', async () => {
    const till = await openPay();
    const { page } = till;
    await page.getByLabel('Handed over').fill('2000');
    await expect.poll(() => page.getByText('Give change').isVisible()).toBe(true);
    expect(await page.locator('.pay-change').textContent()).toContain('₦500.00');
    await shot(page, 'payment-cash-change');

    // Two presses and a held Enter, all while the sale is being saved, record one sale.
    const queueWrite = (call: Call) => call.command.startsWith('store_set') && call.args.part === 'queue';
    const release = till.shell.hold(queueWrite);
    await page.evaluate(() => {
      const take = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Take ₦1,500.00')!;
      take.click();
      take.click();
    });
    await expect.poll(() => till.shell.calls.some(queueWrite)).toBe(true);
    await page.getByLabel('Handed over').focus();
    await page.keyboard.down('Enter');
    await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    expect(page.url()).toMatch(/\/pos\/pay$/);
    release();
    await page.waitForURL(/\/pos\/offline-receipt\?n=/);
    await page.getByRole('heading', { name: 'Payment Received' }).waitFor();

    const sales = queued(till);
    expect(sales).toHaveLength(1);
    const [sale] = sales;
    expect(sale.offlineNumber).toBe('VI-T2-0001');
    expect(new URL(page.url()).search).toBe('?n=VI-T2-0001');
    expect(sale.actingUserId).toBe('u-ada');
    expect(sale.summary).toEqual({
      lines: [
        { name: 'Paracetamol', qty: 1, lineTotalKobo: 20_000 },
        { name: 'Vitamin C', qty: 2, lineTotalKobo: 130_000 },
      ],
      totalKobo: 150_000,
    });
    expect(sale.sale.payments).toEqual([{ method: 'cash', amountKobo: 150_000, tenderedKobo: 200_000 }]);
    expect(sale.sale.lines.map((l) => [l.packId, l.qty, l.batchId])).toEqual([
      ['para-pack', 1, 'para-b1'],
      ['vitc-pack', 1, 'vitc-b1'],
      ['vitc-pack', 1, 'vitc-b2'],
    ]);
    expect(await storedCart(till)).toBeNull();
    expect(till.shell.commands().filter((c) => c === 'open_cash_drawer')).toHaveLength(1);

    await expect.poll(() => page.getByText('Give ₦500 change.').isVisible()).toBe(true);
    const paper = page.getByLabel('Receipt');
    expect(await paper.textContent()).toContain('Paracetamol × 1₦200');
    await shot(page, 'receipt-offline');
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  });

  it('never asks for the drawer after a card sale; shows split rows', async () => {
    const till = await openPay('/pos/pay?method=split');
    const { page } = till;
    await page.getByLabel('Amount 1 (₦)').fill('1000');
    await page.getByRole('button', { name: '+ Add Another Method' }).click();
    await expect.poll(() => page.getByLabel('Amount 2 (₦)').inputValue()).toBe('500');
    await page.getByRole('group', { name: 'Method 2' }).getByRole('button', { name: 'Card' }).click();
    await page.getByLabel('Amount 2 (₦)').fill('450');
    await page.getByLabel('Slip number 2').fill('004512');
    await expect.poll(() => page.locator('.pay-status').textContent()).toBe('₦50.00 still to pay');
    expect(await page.getByRole('button', { name: /^Take/ }).isDisabled()).toBe(true);
    await shot(page, 'payment-split');

    await page.getByRole('radio', { name: 'Card' }).click();
    await page.getByLabel('Slip number from the terminal').fill('004512');
    await page.getByRole('button', { name: 'Take ₦1,500.00' }).click();
    await page.waitForURL(/\/pos\/offline-receipt/);
    await page.getByRole('heading', { name: 'Payment Received' }).waitFor();
    expect(queued(till)[0].sale.payments).toEqual([{ method: 'card', amountKobo: 150_000, reference: '004512' }]);
    expect(await page.getByLabel('Receipt').textContent()).toContain('Card · 004512');
    expect(till.shell.commands()).not.toContain('open_cash_drawer');
  });

  it('queues a sale whose online attempt finds no connection', async () => {
    const till = await pages.open('/pos/pay?method=card', { localStorage: example.localStorage, store: example.store });
    const { page } = till;
    await page.getByLabel('Slip number from the terminal').fill('004512');
    await page.getByRole('button', { name: 'Take ₦1,500.00' }).click();
    await page.waitForURL(/\/pos\/offline-receipt\?n=VI-T2-0001$/);
    await page.getByRole('heading', { name: 'Payment Received' }).waitFor();
    expect(queued(till)).toHaveLength(1);
    expect(await storedCart(till)).toBeNull();
  });

  it('shows a failed store write and keeps the cart', async () => {
    const till = await openPay();
    const { page } = till;
    till.shell.failWhen((call) => call.command === 'store_set' && call.args.part === 'queue');
    await page.getByRole('button', { name: 'Exact' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toContain(STORE_FAILED.message);
    expect(await page.getByText('Payment Received').count()).toBe(0);
    expect(new URL(page.url()).pathname).toBe('/pos/pay');
    // kept as it was, with the attempt the next take sends again
    expect(JSON.parse((await storedCart(till)) ?? '{}')).toEqual({ ...exampleCart, attemptId: expect.any(String) });
    expect(queued(till)).toEqual([]);
    expect(till.shell.commands()).not.toContain('open_cash_drawer');
  });
});

describe('printing the receipt', { timeout: 120_000 }, () => {
  it('opens the printer dialog with no printer saved, and prints once a network printer is saved', async () => {
    const till = await openPay();
    const { page, shell } = till;
    const printer = (shell.printer = { installed: [], saved: null, printed: [] });
    await page.getByRole('button', { name: 'Exact' }).click();
    await page.getByRole('heading', { name: 'Payment Received' }).waitFor();

    await page.getByRole('button', { name: 'Print Receipt' }).click();
    const dialog = page.getByRole('dialog', { name: 'Receipt Printer' });
    await dialog.waitFor();
    await dialog.getByRole('tab', { name: 'On the Network' }).click();
    await dialog.getByLabel("Printer's IP address").fill('192.168.1.50');
    await dialog.getByLabel('Port').fill('');
    expect(await dialog.getByRole('button', { name: 'Save Printer' }).isDisabled()).toBe(true);
    await dialog.getByLabel('Port').fill('9a1b00');
    expect(await dialog.getByLabel('Port').inputValue()).toBe('9100');
    await dialog.getByLabel('Port').fill('99999');
    // The program refuses port 0 with the port's own message; the dialog sends one it cannot hold as 0.
    shell.failWhen(
      (call) => call.command === 'save_printer_settings' && (call.args.settings as { port: number }).port === 0,
      { code: 'invalid_printer', message: "Enter the printer's port. Most receipt printers use 9100." },
    );
    await dialog.getByRole('button', { name: 'Save Printer' }).click();
    // the program's refusal is shown in the dialog's error alert, the form as typed
    await expect
      .poll(() => dialog.getByRole('alert').textContent())
      .toBe("Enter the printer's port. Most receipt printers use 9100.");
    expect(await dialog.getByLabel('Port').inputValue()).toBe('99999');
    await shot(page, 'printer-dialog');

    shell.failWhen(null);
    await dialog.getByLabel('Port').fill('9100');
    // one action at a time: while the test receipt prints, nothing else can be started
    const release = shell.hold((call) => call.command === 'print_receipt');
    await dialog.getByRole('button', { name: 'Print Test Receipt' }).click();
    await expect.poll(() => shell.calls.some((c) => c.command === 'print_receipt')).toBe(true);
    for (const name of ['Save Printer', 'Print Test Receipt'])
      expect(await dialog.getByRole('button', { name }).isDisabled()).toBe(true);
    await dialog.getByRole('button', { name: 'Save Printer' }).click({ force: true });
    release();
    await page.getByRole('status').filter({ hasText: 'Test receipt printed' }).waitFor();
    expect(shell.commands().filter((c) => c === 'save_printer_settings')).toHaveLength(1);
    expect(printer.printed).toHaveLength(1);
    printer.printed.length = 0;
    await dialog.getByRole('button', { name: 'Save Printer' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => printer.printed.length).toBe(1);
    expect(printer.saved).toEqual({
      connection: 'network',
      host: '192.168.1.50',
      port: 9100,
      paperWidth: '80',
      cashDrawer: false,
    });
    expect(shell.commands().filter((c) => c === 'print_receipt')).toHaveLength(3);
    const lines = (printer.printed[0] as { lines: { kind: string; left?: string; right?: string }[] }).lines;
    expect(lines.filter((l) => l.kind === 'pair').map((l) => `${l.left} ${l.right}`)).toEqual([
      'Paracetamol 200.00',
      'Vitamin C ×2 1,300.00',
      'Total ₦1,500.00',
      'Cash ₦1,500.00',
    ]);
    await expect.poll(() => page.getByText('Receipt printed', { exact: true }).isVisible()).toBe(true);
  });
});
