// @vitest-environment node
// The counter's parts on a harness page in Chromium, for their looks and keys.
import { chromium, type Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { counterLine, heldSale, prescription } from '../../../src/features/customers/testRecords';
import { CHROMIUM, FLAGS } from '../../browser/chromium';
import { startStandInApi, type StandInApi } from '../../standInApi';
import { shot } from '../harness';
import { built, openParts } from './parts';

let browser: Browser;
let api: StandInApi;
beforeAll(async () => {
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: FLAGS });
  api = await startStandInApi();
  await built();
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await api?.close();
});

describe('the counter’s parts', () => {
  it('find a customer, list held sales and prescriptions, and refuse what cannot join', async () => {
    api.on('GET', '/patients', {
      json: {
        items: [
          { id: 'r1', number: 'P-0042', name: 'Chidi Eze', age: 34, sex: 'M', phoneMasked: '0803•••4411' },
          { id: 'r2', number: 'P-0107', name: 'Chioma Okafor', age: 27, sex: 'F', phoneMasked: '0812•••0093' },
        ],
      },
    });
    api.on('GET', '/held-sales', {
      json: [heldSale, { ...heldSale, id: 'h2', label: 'Red basket', items: 3, patient: undefined }],
    });
    api.on('GET', '/counter-sales/prescriptions', { json: [prescription('1', 'Ada Obi', true)] });
    api.on('POST', '/held-sales', { status: 201, json: {} });
    const page = await openParts(browser, api, { cart: { lines: [counterLine()] }, customer: true });

    await page.getByLabel('Search patients').pressSequentially('Chi');
    await page.getByRole('button', { name: /Chioma Okafor/ }).waitFor();
    await shot(page, 'parts-customer-dialog');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);

    await page.getByRole('button', { name: 'Held Sales 2' }).click();
    await page.getByText('Finish, hold or clear the sale on the till before resuming another.').waitFor();
    await shot(page, 'parts-held-sales');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Prescriptions to Pay 1' }).click();
    await shot(page, 'parts-prescriptions');
    // the sale is Chidi Eze's now: another patient's prescription is refused
    await page.getByRole('button', { name: 'Add to Sale' }).click();
    await page.getByRole('status').filter({ hasText: 'RX-1 is for Ada Obi' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Add Customer' }).click();
    await page.getByRole('button', { name: 'Walk-in Customer' }).click();
    await page.getByRole('button', { name: 'Prescriptions to Pay 1' }).click();
    await page.getByRole('button', { name: 'Add to Sale' }).click();
    await page.getByText('A sale with a prescription cannot be held: take payment now, or clear the sale.').waitFor();
    expect(await page.getByRole('button', { name: 'Hold Sale' }).isDisabled()).toBe(true);
    await shot(page, 'parts-hold-refused');
    await page.context().close();
  }, 90_000);

  it('offline: the customer search never answers and the chip says what waits', async () => {
    const page = await openParts(browser, api, { cart: { lines: [counterLine()] }, customer: true, offline: true });
    await page.getByLabel('Search patients').pressSequentially('Ada');
    await page.locator('[aria-busy="true"]').waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('link', { name: 'Offline sync' }).textContent()).toBe('Offline');
    await page.getByText('Holding a sale needs a connection.').waitFor();
    expect(await page.getByRole('button', { name: 'Held Sales 0' }).isDisabled()).toBe(true);
    await shot(page, 'parts-offline');
    await page.context().close();
  }, 90_000);
});
