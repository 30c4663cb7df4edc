// @vitest-environment node
// The counter on the built "/pos" page with no connection: the cached price
// list answers the search, the cart is the page's own.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { amountToPay, cartGross, discountAmount } from '../../lib/cart';
import { koboText } from '../../utils/format/money';
import { pagesForSuite, shot, type OpenPage } from '../../../test/pages/harness';
import { addBySearch, cashier, counterSeed, PCM_CARD_LINE, readCart, searchField } from '../../../test/counterSeed';

const pages = pagesForSuite();
const field = searchField;
const lineQtys = async (page: Page) =>
  (await readCart(page)).lines.map((l) => [l.packId, l.qty, l.unavailable === true] as const);

/** A scanner: the whole code within a few milliseconds, then Enter. */
async function scan(page: Page, code: string) {
  await field(page).focus();
  await page.keyboard.type(code);
  await page.keyboard.press('Enter');
}

async function openCounter(seed: Parameters<typeof counterSeed>[0] = {}): Promise<OpenPage> {
  const till = await pages.open('/pos', { offline: true, ...counterSeed(seed) });
  await expect.poll(() => field(till.page).evaluate((el) => el === document.activeElement)).toBe(true);
  return till;
}

// What the page shows must be what the cart's own sums give.
async function expectTotalsOfCart(page: Page) {
  const cart = await readCart(page);
  const panel = page.getByRole('complementary', { name: 'This sale' });
  await expect.poll(() => panel.getByTestId('sale-total').innerText()).toBe(koboText(amountToPay(cart)));
  expect(await panel.innerText()).toContain(koboText(cartGross(cart)));
  const d = discountAmount(cart);
  expect(await panel.innerText()).toContain(d ? `−${koboText(d)}` : 'Discount');
  expect(await page.locator('.total-bar-amount').innerText()).toBe(koboText(amountToPay(cart)));
  const lineTotals = await page.locator('.sale-line-total').allInnerTexts();
  expect(lineTotals).toEqual(cart.lines.filter((l) => !l.unavailable).map((l) => koboText(l.qty * l.unitPriceKobo)));
}

describe('the counter offline', () => {
  it('adds by search and by a scanner burst; the same product twice is one line of 2', async () => {
    const till = await openCounter();
    await shot(till.page, 'counter-empty');
    await addBySearch(till.page, 'para');
    await expect.poll(() => lineQtys(till.page)).toEqual([['pcm-card', 1, false]]);
    await scan(till.page, '05012345678900');
    await expect
      .poll(() => lineQtys(till.page))
      .toEqual([
        ['pcm-card', 1, false],
        ['ctz-box', 1, false],
      ]);
    await scan(till.page, '05012345678900');
    await expect
      .poll(() => lineQtys(till.page))
      .toEqual([
        ['pcm-card', 1, false],
        ['ctz-box', 2, false],
      ]);
    // the focus comes back to the search after every add
    await expect.poll(() => field(till.page).evaluate((el) => el === document.activeElement)).toBe(true);
    const row = till.page.locator('tr[data-line]').nth(1);
    expect(await row.innerText()).toContain('Box of 10 · batch L-ctz-1 (1), L-ctz-2 (1)');
    expect(await row.innerText()).toContain('Earliest expiry');
    await expect.poll(() => till.page.getByText('2 items · 3 units').count()).toBe(1);
    await expectTotalsOfCart(till.page);
    expect(till.errors).toEqual([]);
    expect(till.violations).toEqual([]);
  });

  it.each([
    ['a controlled drug', 'Tramadol', 'Tramadol 50mg needs a prescription', 'controlled drugs are dispensed'],
    [
      'a prescription-only medicine without a pharmacist on duty',
      'Amoxicillin',
      'Amoxicillin 250mg needs a pharmacist on duty',
      'prescription-only medicines are locked until a pharmacist signs on',
    ],
  ])('%s adds nothing and says why', async (_name, text, title, body) => {
    const till = await openCounter();
    await addBySearch(till.page, text);
    const toast = till.page.getByRole('status').filter({ hasText: title });
    await expect.poll(() => toast.innerText()).toContain(body);
    expect(await lineQtys(till.page)).toEqual([]);
    await till.close();
  });

  it('a product below one pack becomes a not-in-stock line, opens its dialog and counts nowhere', async () => {
    const till = await openCounter();
    await addBySearch(till.page, 'para');
    await addBySearch(till.page, 'oral');
    const dialog = till.page.getByRole('dialog', { name: 'Oral Rehydration not in stock here' });
    await dialog.getByText('No connection: other branches and the network show when back online.').waitFor();
    expect(await dialog.getByRole('button', { name: 'Find in Network' }).isDisabled()).toBe(true);
    await shot(till.page, 'counter-not-in-stock-dialog');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await till.page.getByText('Not in stock here:').waitFor();
    expect(await lineQtys(till.page)).toEqual([
      ['pcm-card', 1, false],
      ['ors-sachet', 1, true],
    ]);
    await expectTotalsOfCart(till.page);
    await shot(till.page, 'counter-not-in-stock-chip');
    // adding it again raises its quantity and opens the dialog again
    await addBySearch(till.page, 'oral');
    await dialog.waitFor();
    await till.page.keyboard.press('Escape');
    expect(await lineQtys(till.page)).toEqual([
      ['pcm-card', 1, false],
      ['ors-sachet', 2, true],
    ]);
    await till.page.getByRole('button', { name: 'Forget Oral Rehydration Salts 20.5g sachet' }).click();
    await expect.poll(() => lineQtys(till.page)).toEqual([['pcm-card', 1, false]]);
    await till.close();
  });

  it('the stepper raises and lowers; at 1 its "−" removes the line', async () => {
    const till = await openCounter();
    await addBySearch(till.page, 'para');
    const more = till.page.getByRole('button', { name: 'One more Paracetamol 500mg tablet' });
    const less = till.page.getByRole('button', { name: 'One less Paracetamol 500mg tablet' });
    await more.click();
    await expect.poll(() => lineQtys(till.page)).toEqual([['pcm-card', 2, false]]);
    await expectTotalsOfCart(till.page);
    await less.click();
    await less.click();
    await expect.poll(() => lineQtys(till.page)).toEqual([]);
    await till.page.getByText('Scan or search to start').waitFor();
    await till.close();
  });

  it.each([
    ['at the limit', 'percent', '10', 'Apply ₦45 Discount', true],
    [
      'a fixed amount above the subtotal, cut to it and above the limit',
      'amount',
      '9000',
      'Ask a Manager to Approve',
      false,
    ],
    ['above the percentage limit', 'percent', '12.5', 'Ask a Manager to Approve', false],
  ])('the discount dialog %s', async (_name, kind, typed, main, applies) => {
    const till = await openCounter();
    await addBySearch(till.page, 'para');
    await till.page.getByRole('button', { name: 'Discount', exact: true }).click();
    const dialog = till.page.getByRole('dialog', { name: 'Discount' });
    if (kind === 'amount') await dialog.getByRole('tab', { name: 'Fixed Amount' }).click();
    await dialog.getByLabel(kind === 'amount' ? 'Amount (₦)' : 'Percentage').fill(`${typed}x`);
    expect(await dialog.getByText('The discount is on the whole sale (₦450).').count()).toBe(1);
    expect(await dialog.innerText()).toContain('Your limit as cashier');
    expect(await dialog.innerText()).toContain('10% or ₦5,000 per sale');
    const button = dialog.getByRole('button', { name: main });
    await button.waitFor();
    if (!applies) {
      expect(await dialog.innerText()).toContain('This is above your limit. A manager must approve it with their PIN.');
      if (kind === 'amount') expect(await dialog.innerText()).toMatch(/New total\s*₦0/);
      await shot(till.page, 'counter-discount-above-limit');
      await button.click();
      // offline, the approvers cannot be loaded: the manager approval opens with its load error
      await till.page.getByRole('dialog', { name: 'Manager Approval' }).waitFor();
      expect((await readCart(till.page)).discount).toBeUndefined();
      return till.close();
    }
    await shot(till.page, 'counter-discount-dialog');
    await button.click();
    await expect.poll(async () => (await readCart(till.page)).discount).toEqual({ kind: 'percent', value: 10 });
    await till.page.getByText('Discount · 10%').waitFor();
    await expectTotalsOfCart(till.page);
    await till.close();
  });

  it('asks before clearing a sale, with the count and the amount', async () => {
    const till = await openCounter();
    await addBySearch(till.page, 'para');
    await addBySearch(till.page, 'para');
    await till.page.getByRole('button', { name: 'Clear', exact: true }).click();
    const dialog = till.page.getByRole('dialog', { name: 'Clear this sale?' });
    expect(await dialog.innerText()).toContain(
      'Everything in the sale (2 items, ₦900) is removed. Nothing has been sold yet.',
    );
    await shot(till.page, 'counter-clear-dialog');
    await dialog.getByRole('button', { name: 'Keep Sale' }).click();
    expect(await lineQtys(till.page)).toEqual([['pcm-card', 2, false]]);
    await till.page.getByRole('button', { name: 'Clear', exact: true }).click();
    await dialog.getByRole('button', { name: 'Clear Sale' }).click();
    await till.page.getByRole('status').filter({ hasText: 'Sale cleared' }).waitFor();
    expect(await lineQtys(till.page)).toEqual([]);
    await till.close();
  });

  it('F8 does nothing without items; with items it pays by the method chosen with the arrow keys', async () => {
    const till = await openCounter();
    await till.page.keyboard.press('F8');
    await till.page.keyboard.press('F2');
    expect(new URL(till.page.url()).pathname).toBe('/pos');
    await addBySearch(till.page, 'vitamin');
    await addBySearch(till.page, 'para');
    await scan(till.page, '05012345678900');
    await expect.poll(() => lineQtys(till.page)).toHaveLength(3);
    await shot(till.page, 'counter-three-lines');
    await till.page.getByRole('radio', { name: 'Cash' }).focus();
    await till.page.keyboard.press('ArrowLeft'); // wraps to Split
    await till.page.keyboard.press('ArrowUp'); // Card
    expect(await till.page.evaluate(() => document.activeElement?.textContent)).toBe('Card');
    expect(await till.page.getByRole('radio', { name: 'Card' }).getAttribute('aria-checked')).toBe('true');
    await expectTotalsOfCart(till.page);
    await till.page.keyboard.press('F8');
    await till.page.waitForURL('**/pos/pay?method=card');
    await till.close();
  });

  it('with a shift opened by someone else and tills not shared, shows the take-over card', async () => {
    const tillState = {
      till: { name: 'Till 2' },
      shift: {
        openedBy: { id: 'u-bayo', name: 'Bayo Ade' },
        openedAt: '2026-12-16T07:30:00.000Z',
        floatCountedKobo: 0,
        leftOpen: false,
      },
      floatKobo: 0,
      sharedTills: false,
    };
    const till = await pages.open('/pos', { offline: true, ...counterSeed({ tillState, session: cashier() }) });
    await till.page.getByText('Till 2 is on Bayo Ade’s shift.').waitFor();
    expect(await till.page.getByRole('button', { name: 'Take Over This Till' }).count()).toBe(1);
    await shot(till.page, 'counter-gate-take-over');
    await till.close();
  });

  it('F2 and a scan do nothing under an open dialog', async () => {
    const till = await openCounter();
    await addBySearch(till.page, 'para');
    await till.page.getByRole('button', { name: 'Discount', exact: true }).click();
    const dialog = till.page.getByRole('dialog', { name: 'Discount' });
    await dialog.waitFor();
    await till.page.keyboard.press('F2');
    expect(await till.page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);
    await till.page.keyboard.type('05012345678900');
    await till.page.keyboard.press('Enter');
    await till.page.keyboard.press('F8');
    expect(new URL(till.page.url()).pathname).toBe('/pos');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await lineQtys(till.page)).toEqual([['pcm-card', 1, false]]);
    await till.close();
  });

  it('checks the discount against the limits again before taking payment, and on the payment page', async () => {
    const till = await openCounter({ session: cashier({ limits: { discountPct: 10, discountKobo: 10_000 } }) });
    const { page } = till;
    await addBySearch(page, 'para');
    await page.getByRole('button', { name: 'Discount', exact: true }).click();
    await page.getByLabel('Percentage').fill('10');
    await page.getByRole('button', { name: 'Apply ₦45 Discount' }).click();
    // 10 % of ₦450 was within ₦100; of ₦1,350 it is not
    await page.getByRole('button', { name: 'One more Paracetamol 500mg tablet' }).click();
    await page.getByRole('button', { name: 'One more Paracetamol 500mg tablet' }).click();
    await page.getByText('−₦135').waitFor();
    await page.keyboard.press('F8');
    const dialog = page.getByRole('dialog', { name: 'Discount' });
    await dialog.getByText('This is above your limit. A manager must approve it with their PIN.').waitFor();
    expect(await dialog.getByRole('button', { name: 'Ask a Manager to Approve' }).count()).toBe(1);
    expect(new URL(page.url()).pathname).toBe('/pos');
    await shot(page, 'counter-discount-checked-again');
    await page.keyboard.press('Escape');
    await till.goto('/pos/pay?method=cash');
    await page.getByRole('button', { name: 'Exact' }).click();
    await expect
      .poll(() => page.getByRole('alert').allInnerTexts())
      .toContain('This is above your limit. A manager must approve it with their PIN.');
    expect(till.shell.entries('queue')).toEqual([]);
    await till.close();
  });

  it('keeps "no limit" through a page load: a session without limits discounts at once', async () => {
    const till = await openCounter({ session: cashier({ limits: {} }) });
    await addBySearch(till.page, 'para');
    await till.goto('/pos');
    await till.page.getByRole('button', { name: 'Discount', exact: true }).click();
    const dialog = till.page.getByRole('dialog', { name: 'Discount' });
    await dialog.getByText('No limit').waitFor();
    await dialog.getByLabel('Percentage').fill('50');
    await dialog.getByRole('button', { name: 'Apply ₦225 Discount' }).click();
    await expect.poll(async () => (await readCart(till.page)).discount).toEqual({ kind: 'percent', value: 50 });
    await till.close();
  });

  it('opens empty on a stored cart with a member of the wrong type', async () => {
    const cart = {
      lines: [{ ...PCM_CARD_LINE, batch: 'B1' }],
    };
    const till = await openCounter({ cart });
    await till.page.getByText('Scan or search to start').waitFor();
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('says "Not sent" when a referral is sent again without a connection', async () => {
    const till = await pages.open('/pos?again=h0', { offline: true, ...counterSeed() });
    const toast = till.page.getByRole('status').filter({ hasText: 'Not sent' });
    await expect.poll(() => toast.innerText()).toContain('No internet connection');
    expect(new URL(till.page.url()).search).toBe('');
    await till.close();
  });
});
