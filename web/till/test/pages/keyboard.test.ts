// @vitest-environment node
// A cashier's hands on the built pages in Chromium: where the focus lands, what
// Enter and Escape do, and that the next customer's first scan on "Payment
// Received" is not lost.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { QueuedSale } from '../../src/lib/offline/queueRecords';
import { counterSeed, readCart, searchField } from '../counterSeed';
import { pagesForSuite, shot, type OpenPage } from './harness';
import { scanBurst } from './scanner';

const pages = pagesForSuite();
// A poll's last guard, long enough for a loaded two-core machine.
const UNTIL = { timeout: 120_000 };

/** The name of what has the focus: its label, or its text. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return null;
    const label = el instanceof HTMLInputElement ? el.labels?.[0]?.textContent : el.getAttribute('aria-label');
    return (label ?? el.textContent ?? '').trim();
  });

/** The counter with one Paracetamol card, then F8: the payment page with the focus in "Handed over". */
async function onPayPage(): Promise<OpenPage> {
  const till = await pages.open('/pos', { offline: true, ...counterSeed() });
  const { page } = till;
  await expect.poll(() => searchField(page).evaluate((el) => el === document.activeElement), UNTIL).toBe(true);
  await page.keyboard.type('para');
  await page
    .getByRole('option')
    .first()
    .filter({ hasText: /^Paracetamol/ })
    .waitFor();
  await page.keyboard.press('Enter');
  await page.getByText('1 item · 1 unit').waitFor();
  await page.keyboard.press('F8');
  await page.waitForURL('**/pos/pay?method=cash');
  await expect.poll(() => focused(page), UNTIL).toBe('Handed over');
  return till;
}

/** A sale of one Paracetamol card paid in cash by keyboard alone: the counter, F8, Enter. */
async function paidByKeyboard(): Promise<OpenPage> {
  const till = await onPayPage();
  await till.page.keyboard.press('Enter');
  await till.page.waitForURL(/\/pos\/offline-receipt\?n=IK-T2-0001$/);
  await till.page.getByRole('heading', { name: 'Payment Received' }).waitFor();
  return till;
}

describe('Payment Received by keyboard and scanner', () => {
  it('has the focus on New Sale: Enter starts the next sale', async () => {
    const { page } = await paidByKeyboard();
    await expect.poll(() => focused(page), UNTIL).toBe('New Sale');
    await shot(page, 'receipt-new-sale-focused');
    await page.keyboard.press('Enter');
    await page.waitForURL(/\/pos$/);
    await expect.poll(() => searchField(page).evaluate((el) => el === document.activeElement), UNTIL).toBe(true);
    expect((await readCart(page)).lines).toEqual([]);
  });

  it('keeps Payment Received while the Enter that took the payment is held; a fresh Enter starts the next sale', async () => {
    const till = await onPayPage();
    const { page } = till;
    // Enter goes down and stays down through the page change
    await page.keyboard.down('Enter');
    await page.waitForURL(/\/pos\/offline-receipt\?n=IK-T2-0001$/);
    await expect.poll(() => focused(page), UNTIL).toBe('New Sale');
    const moved: string[] = [];
    page.on('framenavigated', (frame) => frame === page.mainFrame() && moved.push(frame.url()));
    // the keyboard repeats the held key on the receipt, then lets it go
    for (let i = 0; i < 3; i++) await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    // a round trip through the page's frame: anything the keys started has started
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    expect(moved).toEqual([]);
    await page.getByRole('heading', { name: 'Payment Received' }).waitFor();
    expect(till.shell.entries('queue')).toHaveLength(1);

    await page.keyboard.press('Enter');
    await page.waitForURL(/\/pos$/);
    await expect.poll(() => searchField(page).evaluate((el) => el === document.activeElement), UNTIL).toBe(true);
    expect(till.errors).toEqual([]);
  });

  it('starts the next sale with the item a scanner reads there', async () => {
    const { page } = await paidByKeyboard();
    await expect.poll(() => focused(page), UNTIL).toBe('New Sale');
    // the scanner's burst: every key at once, then its Enter
    await page.keyboard.type('05012345678900');
    await page.keyboard.press('Enter');
    await page.waitForURL(/\/pos$/);
    await expect
      .poll(async () => (await readCart(page)).lines.map((l) => [l.packId, l.qty]), UNTIL)
      .toEqual([['ctz-box', 1]]);
    await expect.poll(() => searchField(page).inputValue(), UNTIL).toBe('');
    await shot(page, 'counter-after-scan-on-receipt');
    // carried once: a reload of the counter does not add it again
    await page.reload();
    await searchField(page).waitFor();
    expect((await readCart(page)).lines.map((l) => [l.packId, l.qty])).toEqual([['ctz-box', 1]]);
  });

  it('keeps a typed name for the counter, in its search', async () => {
    const { page } = await paidByKeyboard();
    await page.keyboard.type('cetiri');
    await page.keyboard.press('Enter');
    await page.waitForURL(/\/pos$/);
    await expect.poll(() => searchField(page).inputValue(), UNTIL).toBe('cetiri');
    await page
      .getByRole('option')
      .first()
      .filter({ hasText: /^Cetirizine/ })
      .waitFor();
    expect((await readCart(page)).lines).toEqual([]);
  });
});

const queuedSales = (till: OpenPage) => till.shell.entries('queue').length;

describe('a scan on the payment page', () => {
  // under load a scanner's first keys come slower than its burst, which then holds only the code's tail
  it.each([
    ['at full speed', 0, 'counter-after-scan-on-pay'],
    ['with its first two keys slow (its tail, 12 digits, is a barcode length)', 2, 'counter-after-slow-scan-on-pay'],
    ['with its first seven keys slow', 7, null],
  ])(
    'is not the cash handed over: the whole code goes back to the counter and joins the sale, scanned %s',
    async (_how, slow, picture) => {
      const till = await onPayPage();
      const { page } = till;
      await scanBurst(page, '05012345678900', { slow });
      await page.waitForURL(/\/pos$/);
      await expect
        .poll(async () => (await readCart(page)).lines.map((l) => [l.packId, l.qty]), UNTIL)
        .toEqual([
          ['pcm-card', 1],
          ['ctz-box', 1],
        ]);
      await page.getByText('2 items · 2 units').waitFor();
      expect(await page.getByRole('dialog').count()).toBe(0);
      expect(queuedSales(till)).toBe(0);
      expect(till.shell.commands()).not.toContain('open_cash_drawer');
      if (picture) await shot(page, picture);
      expect(till.errors).toEqual([]);
      await till.close();
    },
  );

  it('carries nothing of a scan after an amount typed by hand: the amount asks for a second look', async () => {
    const till = await onPayPage();
    const { page } = till;
    await page.getByLabel('Handed over').pressSequentially('5', { delay: 80 });
    await scanBurst(page, '5012345678900', { slow: 2 });
    const check = page.getByRole('dialog', { name: 'Check the cash handed over' });
    await check.waitFor();
    await shot(page, 'payment-cash-check-after-slow-scan');
    expect(await page.evaluate(() => sessionStorage.getItem('qln.scan'))).toBeNull();
    expect(page.url()).toMatch(/\/pos\/pay\?method=cash$/);
    expect(queuedSales(till)).toBe(0);
    await till.close();
  });

  it('never takes the payment with a code typed at full speed', async () => {
    const till = await onPayPage();
    const { page } = till;
    // as fast as this machine types: a scan when its keys come close enough, else far too much cash
    await page.keyboard.type('05012345678900');
    await page.keyboard.press('Enter');
    const check = page.getByRole('dialog', { name: 'Check the cash handed over' });
    await expect.poll(async () => /\/pos$/.test(page.url()) || (await check.isVisible()), UNTIL).toBe(true);
    expect(queuedSales(till)).toBe(0);
    expect(page.url()).not.toMatch(/offline-receipt/);
    await till.close();
  });

  it('asks for a second look at cash far beyond the total, typed by hand', async () => {
    const till = await onPayPage();
    const { page } = till;
    const field = page.getByLabel('Handed over');
    // a person's keys, well apart: typing, not a scan
    await field.pressSequentially('5012345', { delay: 80 });
    await page.keyboard.press('Enter');
    const check = page.getByRole('dialog', { name: 'Check the cash handed over' });
    await check.waitFor();
    expect(await check.innerText()).toContain('₦5,012,345.00 handed over for ₦450.00 leaves ₦5,011,895.00 in change.');
    await shot(page, 'payment-cash-check');
    // the Enter of the next key press is the dialog's first button: the amount is corrected, nothing taken
    await page.keyboard.press('Enter');
    await check.waitFor({ state: 'detached' });
    expect(queuedSales(till)).toBe(0);
    expect(page.url()).toMatch(/\/pos\/pay\?method=cash$/);

    await field.fill('50000');
    await page.getByRole('button', { name: 'Take ₦450.00' }).click();
    await check.waitFor();
    await check.getByRole('button', { name: 'Yes, Give ₦49,550.00 Change' }).click();
    await page.waitForURL(/\/pos\/offline-receipt\?n=IK-T2-0001$/);
    const [[, sale]] = till.shell.entries('queue') as [string, QueuedSale][];
    expect(sale.sale.payments).toEqual([{ method: 'cash', amountKobo: 45_000, tenderedKobo: 5_000_000 }]);
    expect(till.errors).toEqual([]);
    await till.close();
  });
});

describe('where the focus starts, and Escape', () => {
  it('the sign-in page has the focus on its first field, online and offline', async () => {
    for (const offline of [false, true]) {
      const till = await pages.open('/sign-in', { offline });
      const email = till.page.getByLabel('Email or phone number');
      await expect.poll(() => email.evaluate((el) => el === document.activeElement), UNTIL).toBe(true);
      await till.close();
    }
  });

  it('closes the printer dialog, also when its focused control went away, and gives the focus back', async () => {
    const till = await paidByKeyboard();
    const { page } = till;
    till.shell.printer = { installed: [], saved: null, printed: [] };
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    expect(await focused(page)).toBe('Print Receipt');
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Receipt Printer' });
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('Print Receipt');

    await page.keyboard.press('Enter');
    await dialog.waitFor();
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  it('closes the menu drawer and gives the focus back to its button', async () => {
    const till = await pages.open('/pos', { offline: true, ...counterSeed() });
    const { page } = till;
    await searchField(page).waitFor();
    await page.getByRole('button', { name: 'Open the full menu' }).focus();
    await page.keyboard.press('Enter');
    const drawer = page.getByRole('dialog', { name: 'Menu' });
    await drawer.waitFor();
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('Open the full menu');
  });
});
