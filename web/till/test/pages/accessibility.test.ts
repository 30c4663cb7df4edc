// @vitest-environment node
// axe-core on every page and dialog of the offline road, light and dark, on the
// built pages in Chromium: nothing "serious" or "critical". What remains is
// written to tests/output/pages/axe-<theme>.json for reading.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { addBySearch, counterSeed, QUEUED, searchField } from '../counterSeed';
import { cacheEntries, cachedSession, TILL, tillStaff, type PersonSeed } from '../tillPeople';
import { axeFindings, blocking, type Finding } from './axe';
import type { ShellSeed } from '../fakeShell';
import { pagesForSuite, shot, SHOTS_DIR, type OpenPage } from './harness';

const pages = pagesForSuite();
// A poll's last guard, long enough for a loaded two-core machine.
const UNTIL = { timeout: 120_000 };
// A cashier and a pharmacist who signed in on this till.
const people: PersonSeed[] = [
  { id: 'u-ada', name: 'Ada Obi', pin: '1357' },
  { id: 'u-bayo', name: 'Bayo Martins', role: 'pharmacist', roleLabel: 'Pharmacist', pin: '2468' },
];

// The person pill keeps the name the frame gives it ("Signed in as {name},
// {role}. Switch person"), which holds its visible "Switch" but not the whole
// visible "AO Ada Obi · Switch".

const kept = (f: Finding) => f.rule === 'label-content-name-mismatch' && f.targets.every((t) => t === '.person-pill');

for (const theme of ['light', 'dark'] as const)
  describe(`accessibility, ${theme}`, { timeout: 300_000 }, () => {
    const dark = theme === 'dark';
    const found: (Finding & { where: string })[] = [];

    /** axe on what the page shows now, a screenshot of it, and no blocking finding. */
    async function check(page: Page, where: string) {
      const findings = await axeFindings(page);
      found.push(...findings.map((f) => ({ where, ...f })));
      await shot(page, `axe-${theme}-${where}`);
      expect
        .soft(
          blocking(findings).filter((f) => !kept(f)),
          where,
        )
        .toEqual([]);
    }

    /** Opens a dialog with `open`, checks it, and closes it with Escape. */
    async function checkDialog(page: Page, name: string | RegExp, where: string, open: () => Promise<void>) {
      await open();
      const dialog = page.getByRole('dialog', { name });
      await dialog.waitFor();
      await check(page, where);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }

    afterAll(async () => {
      await mkdir(SHOTS_DIR, { recursive: true });
      await writeFile(join(SHOTS_DIR, `axe-${theme}.json`), `${JSON.stringify(found, null, 2)}\n`);
    });

    const offlineTill = (extra: Record<string, string> = {}) => ({
      offline: true,
      dark,
      store: { cache: { ...cacheEntries(people), [`staff:${TILL.branchId}`]: tillStaff(people) } },
      localStorage: { 'quillon.device': JSON.stringify(TILL), ...extra },
    });
    const counter = async (store: ShellSeed = {}) => {
      const seed = counterSeed();
      const till = await pages.open('/pos', { offline: true, dark, ...seed, store: { ...seed.store, ...store } });
      await expect.poll(() => searchField(till.page).evaluate((el) => el === document.activeElement), UNTIL).toBe(true);
      return till;
    };
    const clean = (till: OpenPage) => {
      expect(till.violations).toEqual([]);
      expect(till.errors).toEqual([]);
    };

    it('the sign-in page and the offline sign-in', async () => {
      const till = await pages.open('/sign-in', offlineTill());
      const { page } = till;
      await page.getByText('No internet connection').waitFor();
      await check(page, 'sign-in');
      await page.getByRole('button', { name: 'Sign In Offline with Your PIN' }).click();
      await page.getByRole('button', { name: /Ada/ }).waitFor();
      await check(page, 'sign-in-offline');
      await page.getByRole('button', { name: /Ada/ }).click();
      await page.keyboard.type('1');
      await page.getByText('1 of 4 digits entered').waitFor();
      await check(page, 'sign-in-offline-pin');
      clean(till);
    });

    it('the locked till', async () => {
      const session = JSON.stringify({ session: cachedSession(people[0]), locked: true });
      const till = await pages.open('/locked', offlineTill({ 'qln-session': session }));
      await till.page.getByRole('button', { name: /Bayo Martins/ }).waitFor();
      await check(till.page, 'locked');
      clean(till);
    });

    it('the counter, its menu and its search', async () => {
      const till = await counter();
      const { page } = till;
      await check(page, 'counter-empty');
      await checkDialog(page, 'Menu', 'counter-menu', () =>
        page.getByRole('button', { name: 'Open the full menu' }).click(),
      );
      await searchField(page).fill('para');
      await page.getByRole('option').first().waitFor();
      await check(page, 'counter-search-list');
      clean(till);
    });

    it('the counter with lines, and the dialogs on them', async () => {
      const till = await counter();
      const { page } = till;
      await addBySearch(page, 'para');
      await page.getByText('1 item · 1 unit').waitFor();
      await checkDialog(page, 'Oral Rehydration not in stock here', 'counter-not-in-stock', () =>
        addBySearch(page, 'oral'),
      );
      await page.getByText('Not in stock here:').waitFor();
      await check(page, 'counter-lines');
      await checkDialog(page, /^Choose a Batch/, 'counter-batch-chooser', () =>
        page.getByRole('button', { name: 'Change Batch' }).first().click(),
      );
      await checkDialog(page, 'Clear this sale?', 'counter-clear', () =>
        page.getByRole('button', { name: 'Clear', exact: true }).click(),
      );
      clean(till);
    });

    it('the discount, the manager approval, the customer and the unknown barcode', async () => {
      const till = await counter();
      const { page } = till;
      await addBySearch(page, 'para');
      await page.getByText('1 item · 1 unit').waitFor();
      await checkDialog(page, 'Discount', 'counter-discount', () =>
        page.getByRole('button', { name: 'Discount', exact: true }).click(),
      );
      await checkDialog(page, 'Manager Approval', 'counter-manager-approval', async () => {
        await page.getByRole('button', { name: 'Discount', exact: true }).click();
        const discount = page.getByRole('dialog', { name: 'Discount' });
        await discount.getByLabel('Percentage').fill('50');
        await discount.getByRole('button', { name: 'Ask a Manager to Approve' }).click();
      });
      // the approval given up goes back to the discount
      await page.getByRole('dialog', { name: 'Discount' }).waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'Discount' }).waitFor({ state: 'detached' });
      await checkDialog(page, 'Customer', 'counter-customer', () =>
        page.getByRole('button', { name: /Add Customer/ }).click(),
      );
      await checkDialog(page, 'Barcode not recognised', 'counter-quick-add', async () => {
        await searchField(page).fill('6151234567897');
        await searchField(page).press('Enter');
      });
      clean(till);
    });

    it('payment in cash and split, and Payment Received', async () => {
      const till = await counter();
      const { page } = till;
      await addBySearch(page, 'para');
      await page.getByText('1 item · 1 unit').waitFor();
      await page.keyboard.press('F8');
      await page.waitForURL('**/pos/pay?method=cash');
      await page.getByLabel('Handed over').fill('1000');
      await page.getByText('Give change').waitFor();
      await check(page, 'payment-cash');
      await page.getByRole('radio', { name: 'Split' }).click();
      await page.getByLabel('Amount 1 (₦)').waitFor();
      await check(page, 'payment-split');
      await page.getByRole('radio', { name: 'Cash' }).click();
      await page.getByRole('button', { name: /^Take ₦/ }).click();
      await page.getByRole('heading', { name: 'Payment Received' }).waitFor();
      await check(page, 'receipt');
      clean(till);
    });

    it('the printer dialog, installed and on the network', async () => {
      const till = await counter({ queue: { [QUEUED.clientOpId]: QUEUED } });
      const { page } = till;
      till.shell.printer = { installed: ['EPSON TM-T20III'], saved: null, printed: [] };
      await till.goto(`/pos/offline-receipt?n=${QUEUED.offlineNumber}`);
      await page.getByRole('button', { name: 'Print Receipt' }).click();
      const printer = page.getByRole('dialog', { name: 'Receipt Printer' });
      await printer.getByRole('option', { name: 'EPSON TM-T20III' }).waitFor({ state: 'attached' });
      await check(page, 'printer-dialog');
      await printer.getByRole('tab', { name: 'On the Network' }).click();
      await printer.getByLabel("Printer's IP address").fill('192.168.1.50');
      await printer.getByText('A cash drawer is plugged into this printer').click();
      await printer.getByRole('button', { name: 'Open Drawer to Test' }).waitFor();
      await check(page, 'printer-dialog-network');
      clean(till);
    });

    it('the sync page and the offline notice', async () => {
      const synced = {
        ...QUEUED,
        result: { clientOpId: QUEUED.clientOpId, status: 'applied', receiptNumber: 'R-20431', saleId: 's1' },
        syncedAt: '2026-12-16T14:00:00.000Z',
      };
      const till = await counter({ queue: { [QUEUED.clientOpId]: synced } });
      const { page } = till;
      await till.goto('/pos/sync');
      await page.getByText('R-20431').waitFor();
      await check(page, 'sync');
      await till.goto('/offline');
      await page.getByText('Page not available offline').waitFor();
      await check(page, 'offline-notice');
      clean(till);
    });
  });
