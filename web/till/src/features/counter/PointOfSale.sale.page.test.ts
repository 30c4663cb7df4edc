// @vitest-environment node
// The counter's whole-sale pieces on the built "/pos" page: the customer,
// held sales, prescriptions to pay, the reasons under "Hold Sale", collection
// by reference and "?hold=", online against the stand-in API and offline;
// and the scanner's bursts, which must each count once and in order.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { startStandInApi, type StandInApi } from '../../../test/standInApi';
import {
  cashier,
  counterSeed,
  EVA_WATER,
  openCounterOnline,
  PRICES,
  readCart,
  searchField,
  TILL_STATE,
} from '../../../test/counterSeed';
import { counterLine, heldLine, heldSale, prescription } from '../../../test/customerRecords';

const pages = pagesForSuite();
let api: StandInApi;
beforeAll(async () => {
  api = await startStandInApi();
});
afterAll(() => api.close());

const session = cashier();
const found = (text: string) =>
  PRICES.products
    .filter((p) => p.genericName.toLowerCase().includes(text) || p.packs.some((k) => k.gtin?.endsWith(text)))
    .map((p) => ({ ...p, availableUnits: p.stock.reduce((n, s) => n + s.units, 0) }));
// the barcode look-ups (the list also searches while a scanner types)
const lookUps = () => api.seen.filter((s) => s.path === '/products' && s.query.get('limit') === '2').length;
const lineQtys = async (page: Page) => (await readCart(page)).lines.map((l) => [l.packId, l.qty] as const);

/** The stand-in answers the barcode look-up of `text` only once released. */
function holdLookUp(text: string): () => void {
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  api.on('GET', '/products', async ({ query }) => {
    const search = (query.get('search') ?? '').toLowerCase();
    if (search === text) await held;
    return { json: found(search) };
  });
  return release;
}

async function scan(page: Page, code: string) {
  await searchField(page).focus();
  await page.keyboard.type(code);
  await page.keyboard.press('Enter');
}

/** The hold's answer waits until the returned function is called. */
function holdAnsweredLater(): () => void {
  let release = () => {};
  const answered = new Promise<void>((resolve) => (release = resolve));
  api.on('POST', '/held-sales', async () => {
    await answered;
    return { status: 204 };
  });
  return release;
}

beforeEach(() => {
  api.seen.length = 0;
  api.on('GET', '/session', { json: session });
  api.on('GET', '/tills/current/shift', { json: TILL_STATE });
  api.on('GET', '/products', ({ query }) => ({ json: found((query.get('search') ?? '').toLowerCase()) }));
  api.on('POST', '/sales/pick', { status: 500, json: { code: 'server', message: 'picking is not this test’s' } });
  api.on('GET', '/held-sales', { json: [] });
  api.on('GET', '/counter-sales/prescriptions', { json: [] });
});

const openOnline = (cart?: unknown, path = '/pos') => openCounterOnline(pages, api, { session, cart, path });

describe('the counter’s whole-sale pieces online', () => {
  it('finds a customer, lists held sales and prescriptions, and refuses what cannot join', async () => {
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
    const till = await openOnline({ lines: [counterLine({ packId: 'pcm-card', productId: 'pcm' })] });
    const { page } = till;

    await page.getByRole('button', { name: 'Add Customer' }).click();
    await page.getByLabel('Search patients').pressSequentially('Chi');
    await page.getByRole('button', { name: /Chioma Okafor/ }).waitFor();
    await shot(page, 'counter-customer-dialog');
    await page.getByRole('button', { name: /Chidi Eze/ }).click();
    await expect.poll(async () => (await readCart(page)).patient).toEqual({ id: 'P-0042', name: 'Chidi Eze' });

    await page.getByRole('button', { name: 'Held Sales 2' }).click();
    const held = page.getByRole('dialog', { name: 'Held Sales' });
    await held.getByText('Finish, hold or clear the sale on the till before resuming another.').waitFor();
    expect(await held.innerText()).toContain('3 items · ₦1,500');
    expect(await held.getByRole('button', { name: 'Resume Sale' }).first().isDisabled()).toBe(true);
    await shot(page, 'counter-held-sales');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Prescriptions to Pay 1' }).click();
    const rx = page.getByRole('dialog', { name: 'Prescriptions to Pay' });
    await rx.getByText('Amoxicillin 500mg × 1, Ibuprofen 200mg × 2 · ₦1,800').waitFor();
    await shot(page, 'counter-prescriptions-to-pay');
    // the sale is Chidi Eze's now: another patient's prescription is refused
    await rx.getByRole('button', { name: 'Add to Sale' }).click();
    await page.getByRole('status').filter({ hasText: 'RX-1 is for Ada Obi' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: /Chidi Eze/ }).click();
    await page.getByRole('button', { name: 'Walk-in Customer', exact: true }).click();
    await page.getByRole('button', { name: 'Prescriptions to Pay 1' }).click();
    await rx.getByRole('button', { name: 'Add to Sale' }).click();
    await page.getByText('A sale with a prescription cannot be held: take payment now, or clear the sale.').waitFor();
    expect(await page.getByRole('button', { name: 'Hold Sale' }).isDisabled()).toBe(true);
    // the prescription joins the sale as prepared, and leaves the list
    await page.getByRole('button', { name: 'Prescriptions to Pay 0' }).waitFor();
    expect((await readCart(page)).prescriptions?.map((p) => p.prescriptionId)).toEqual(['1']);
    await shot(page, 'counter-hold-refused');
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('resumes a held sale into the empty counter; holds the sale on the counter', async () => {
    api.on('GET', '/held-sales', { json: [heldSale] });
    api.on('POST', '/held-sales/h1/resume', {
      json: {
        cart: {
          lines: [{ ...heldLine, packId: 'pcm-card', productId: 'pcm', qty: 2 }],
          discount: { kind: 'percent', value: 5, approvalToken: 'old' },
        },
      },
    });
    api.on('POST', '/held-sales', { status: 204 });
    const till = await openOnline();
    const { page } = till;
    await page.getByRole('button', { name: 'Held Sales 1' }).click();
    await page.getByRole('button', { name: 'Resume Sale' }).click();
    await page.getByRole('dialog', { name: 'Held Sales' }).waitFor({ state: 'detached' });
    const cart = await readCart(page);
    expect(cart.lines.map((l) => [l.packId, l.qty])).toEqual([['pcm-card', 2]]);
    expect(cart.lines[0].key).toMatch(/^pcm-card-\d+-0$/);
    expect(cart.discount).toEqual({ kind: 'percent', value: 5 });
    expect(cart.patient).toEqual({ id: 'P-0042', name: 'Chidi Eze' });
    await page.getByText('Discount · 5%').waitFor();

    await page.getByRole('button', { name: 'Hold Sale' }).click();
    await page.getByRole('status').filter({ hasText: 'Sale held' }).waitFor();
    expect(api.seen.find((s) => s.method === 'POST' && s.path === '/held-sales')?.body).toEqual({
      cart: {
        lines: [{ ...heldLine, packId: 'pcm-card', productId: 'pcm', qty: 2 }],
        discount: { kind: 'percent', value: 5 },
      },
      patientId: 'P-0042',
    });
    await expect.poll(() => lineQtys(page)).toEqual([]);
    await till.close();
  });

  it('an F8 in the first frames after Hold Sale is pressed does not take payment for the sale being held', async () => {
    const release = holdAnsweredLater();
    const till = await openOnline({ lines: [counterLine({ packId: 'pcm-card', productId: 'pcm', qty: 2 })] });
    const { page } = till;
    // The F8 comes in the task after the press, before the hold's pending state has rendered.
    await page.evaluate(
      () =>
        new Promise<void>((done) => {
          const hold = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Hold Sale');
          hold?.click();
          setTimeout(() => {
            window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F8', bubbles: true }));
            done();
          }, 0);
        }),
    );
    release();
    await Promise.race([
      page.getByRole('status').filter({ hasText: 'Sale held' }).waitFor(),
      page.waitForURL('**/pos/pay**'),
    ]);
    expect(new URL(page.url()).pathname).toBe('/pos');
    await expect.poll(() => lineQtys(page)).toEqual([]);
    await till.close();
  });

  it('a hold on its way keeps what is scanned meanwhile; a sale of nothing in stock is not held', async () => {
    const release = holdAnsweredLater();
    const till = await openOnline({ lines: [counterLine({ packId: 'pcm-card', productId: 'pcm', qty: 2 })] });
    const { page } = till;
    await page.getByRole('button', { name: 'Hold Sale' }).click();
    await expect.poll(() => api.seen.some((s) => s.method === 'POST' && s.path === '/held-sales')).toBe(true);
    // the sale being held is not paid for meanwhile
    await page.keyboard.press('F8');
    // the next customer's scans while the server has not answered
    await scan(page, '05012345678900');
    await expect
      .poll(() => lineQtys(page))
      .toEqual([
        ['pcm-card', 2],
        ['ctz-box', 1],
      ]);
    release();
    await page.getByRole('status').filter({ hasText: 'Sale held' }).waitFor();
    await expect.poll(() => lineQtys(page)).toEqual([['ctz-box', 1]]);
    const body = api.seen.find((s) => s.method === 'POST' && s.path === '/held-sales')?.body as {
      cart: { lines: { packId: string; qty: number }[] };
    };
    expect(body.cart.lines.map((l) => [l.packId, l.qty])).toEqual([['pcm-card', 2]]);
    await page.getByText('1 item · 1 unit').waitFor();
    expect(new URL(page.url()).pathname).toBe('/pos');
    await shot(page, 'counter-after-hold-in-flight');
    await till.close();

    const missing = { lines: [counterLine({ packId: 'ors-sachet', productId: 'ors', qty: 1, unavailable: true })] };
    const nothing = await openOnline(missing);
    await nothing.page.getByText('Nothing on this sale is in stock here, so there is nothing to hold.').waitFor();
    expect(await nothing.page.getByRole('button', { name: 'Hold Sale' }).isDisabled()).toBe(true);
    expect(await lineQtys(nothing.page)).toEqual([['ors-sachet', 1]]);
    await shot(nothing.page, 'counter-hold-nothing-in-stock');
    await nothing.close();
  });

  it('refuses a resumed sale with a member of the wrong type whole; the counter stays empty', async () => {
    api.on('GET', '/held-sales', { json: [heldSale] });
    api.on('POST', '/held-sales/h1/resume', { json: { cart: { lines: [{ ...heldLine, batch: 'B1' }] } } });
    const till = await openOnline();
    await till.page.getByRole('button', { name: 'Held Sales 1' }).click();
    await till.page.getByRole('button', { name: 'Resume Sale' }).click();
    const toast = till.page.getByRole('status').filter({ hasText: 'Sale not resumed' });
    await expect.poll(() => toast.innerText()).toContain('The server’s answer couldn’t be read.');
    await shot(till.page, 'counter-resume-unreadable');
    expect(await lineQtys(till.page)).toEqual([]);
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('collects a transfer typed into the search, and a held item from "?hold="', async () => {
    api.on('GET', '/transfer-orders/ref/TO-1007', {
      json: {
        id: 't7',
        number: 'TO-1007',
        collected: false,
        status: 'received',
        items: [{ name: 'Paracetamol', productId: 'pcm', packId: 'pcm-card', received: 3 }],
      },
    });
    api.on('GET', '/customer-holds/ref/SH-VIS-17', {
      json: {
        hold: {
          id: 'h17',
          number: 'SH-VIS-17',
          packs: 2,
          productId: 'ors',
          packId: 'ors-sachet',
          productName: 'Oral Rehydration Salts 20.5g',
          packName: 'Sachet',
          fromBranchName: 'Victoria Island Branch',
          batches: [{ batchId: 'ors-b', locationId: 'shelf', packs: 2 }],
        },
        unitPriceKobo: 30_000,
      },
    });
    const till = await openOnline(undefined, '/pos?hold=sh-vis-17');
    const { page } = till;
    await page.getByText('Held for SH-VIS-17 · from Victoria Island').waitFor();
    expect(new URL(page.url()).search).toBe('');
    await searchField(page).fill('to-1007');
    await page.keyboard.press('Enter');
    await page.getByRole('status').filter({ hasText: 'TO-1007 added' }).waitFor();
    expect(await searchField(page).inputValue()).toBe('');
    await searchField(page).fill('TO-1007');
    await page.keyboard.press('Enter');
    await expect.poll(() => api.seen.filter((s) => s.path === '/transfer-orders/ref/TO-1007').length).toBe(2);
    await page.getByText('2 items · 5 units').waitFor();
    const cart = await readCart(page);
    expect(cart.lines.map((l) => [l.packId, l.qty])).toEqual([
      ['ors-sachet', 2],
      ['pcm-card', 3],
    ]);
    expect(cart.collects).toEqual([{ id: 't7', number: 'TO-1007', packs: [{ packId: 'pcm-card', qty: 3 }] }]);
    await shot(page, 'counter-collected');
    await till.close();
  });

  it('takes each scanned code at Enter: bursts count once each, in the order scanned', async () => {
    const release = holdLookUp('5012345678900');
    const till = await openOnline();
    const { page } = till;
    await scan(page, '05012345678900');
    // taken at Enter: the field is empty for the next burst, and a second Enter finds nothing
    expect(await searchField(page).inputValue()).toBe('');
    await page.keyboard.press('Enter');
    await scan(page, '06001234567892');
    await expect.poll(() => lookUps()).toBe(2);
    // the second answer is in, but it waits for the first
    expect(await lineQtys(page)).toEqual([]);
    release();
    await expect
      .poll(() => lineQtys(page))
      .toEqual([
        ['ctz-box', 1],
        ['vtc-tube', 1],
      ]);
    expect(lookUps()).toBe(2);
    await till.close();
  });

  it('F8 or Take Payment pressed while a scan is looked up waits for it: the pay page has its line', async () => {
    for (const take of ['F8', 'Take Payment'] as const) {
      const release = holdLookUp('5012345678900');
      // offline, where the page change is a document load: a look-up still on its way would die with the counter
      const cart = { lines: [counterLine({ packId: 'pcm-card', productId: 'pcm', qty: 1 })] };
      const till = await pages.open('/pos', { offline: true, api, ...counterSeed({ session, cart }) });
      const { page } = till;
      await page.getByText('1 item · 1 unit').waitFor();
      await scan(page, '05012345678900');
      await expect.poll(() => lookUps()).toBe(1);
      if (take === 'F8') await page.keyboard.press('F8');
      else await page.getByRole('button', { name: /^Take Payment ₦/ }).click();
      // the counter stays while the code is on its way
      expect(new URL(page.url()).pathname).toBe('/pos');
      release();
      await page.waitForURL('**/pos/pay?method=cash');
      const sale = page.getByRole('complementary', { name: 'Sale' });
      await sale.getByText('Cetirizine 10mg tablet × 1').waitFor();
      expect(await sale.innerText()).toContain('Paracetamol 500mg tablet × 1');
      expect((await lineQtys(page)).sort()).toEqual([
        ['ctz-box', 1],
        ['pcm-card', 1],
      ]);
      if (take === 'F8') await shot(page, 'payment-after-scan-in-flight');
      expect(till.errors).toEqual([]);
      await till.close();
      api.seen.length = 0;
    }
  });

  it('a scan answered while a dialog is open waits for it to close', async () => {
    const release = holdLookUp('6154000000019');
    const till = await openOnline();
    const { page } = till;
    await scan(page, '6154000000019');
    await scan(page, '05012345678900');
    release();
    const dialog = page.getByRole('dialog', { name: 'Barcode not recognised' });
    await dialog.waitFor();
    await expect.poll(() => lookUps()).toBe(2);
    expect(await lineQtys(page)).toEqual([]);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await expect.poll(() => lineQtys(page)).toEqual([['ctz-box', 1]]);
    await till.close();
  });
});

describe('the counter’s settings, quick picks and the server’s sale view online', () => {
  it('tints lines by the sales settings; a quick pick closes its popover and gives the search back', async () => {
    api.on('GET', '/organisation/sales-settings', {
      json: { departments: [{ key: 'medicines', enabled: true, colour: 'blue', label: 'Pharmacy' }] },
    });
    api.on('GET', '/quick-add', { json: [EVA_WATER] });
    const till = await openOnline({ lines: [counterLine({ packId: 'pcm-card', productId: 'pcm' })] });
    const { page } = till;
    // blue (#2f6fde) in place of the medicines' green, once the settings have come
    await page.waitForFunction(() => {
      const row = document.querySelector('tr[data-line]');
      return !!row && getComputedStyle(row).borderLeftColor === 'rgb(47, 111, 222)';
    });
    await page.getByRole('button', { name: 'Quick picks' }).click();
    const tile = page.getByRole('button', { name: 'Add Eva Water bottle, ₦300' });
    await tile.click();
    await tile.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'combobox');
    await expect
      .poll(() => lineQtys(page), { timeout: 60_000 })
      .toEqual([
        ['pcm-card', 2],
        ['wtr-btl', 1],
      ]);
    await till.close();
  });

  it('shows a sale the server recorded with the printed receipt’s lines', async () => {
    api.on('GET', '/sales/R-12', {
      json: {
        id: 's12',
        receiptNumber: 'R-12',
        soldAt: '2026-12-16T13:05:00.000Z',
        branchName: 'Ikeja Branch',
        branchAddress: '12 Allen Avenue, Ikeja',
        vatTin: '01234567-0001',
        patient: { id: 'P-0042', name: 'Chidi Eze' },
        lines: [
          { name: 'Paracetamol 500mg', qty: 2, lineTotalKobo: 90_000 },
          { name: 'Eva Water', qty: 1, taxRateBp: 750, lineTotalKobo: 30_000 },
        ],
        discount: { kobo: 12_000, approvedBy: { name: 'Bayo Ade' } },
        totalKobo: 108_000,
        taxLines: [{ label: 'VAT 7.5%', kobo: 2_093 }],
        vatExemptKobo: 81_000,
        payments: [{ method: 'cash', amountKobo: 108_000, tenderedKobo: 110_000 }],
        changeKobo: 2_000,
        soldBy: { name: 'Ada Obi' },
        till: { name: 'Till 2' },
      },
    });
    const till = await pages.open('/pos/offline-receipt?n=R-12', { api, ...counterSeed({ session }) });
    const paper = till.page.getByLabel('Receipt');
    await paper.getByText('Served by Ada Obi · Till 2').waitFor();
    const text = await paper.innerText();
    for (const shown of [
      '12 Allen Avenue, Ikeja',
      'TIN 01234567-0001',
      'Receipt R-12 · ',
      'Customer: Chidi Eze · P-0042',
      'Paracetamol 500mg ×2\n900.00',
      'Eva Water *\n300.00',
      'Discount · approved by Bayo Ade\n−120.00',
      'Total\n₦1,080.00',
      '* VAT 7.5%\n20.93',
      'VAT-exempt items\n810.00',
      'Cash\n₦1,080.00',
      'Change\n₦20.00',
      'Thank you. Keep this receipt for returns.',
    ])
      expect(text).toContain(shown);
    await shot(till.page, 'receipt-server-sale');
    await till.close();
  });
});

describe('the counter’s whole-sale pieces offline', () => {
  it('holds nothing, lists nothing, takes no reference; the customer search never answers', async () => {
    const cart = { lines: [counterLine({ packId: 'pcm-card', productId: 'pcm' })] };
    const till = await pages.open('/pos', { offline: true, ...counterSeed({ session, cart }) });
    const { page } = till;
    await page.getByText('Holding a sale needs a connection.').waitFor();
    expect(await page.getByRole('button', { name: 'Held Sales 0' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Prescriptions to Pay 0' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Hold Sale' }).isDisabled()).toBe(true);
    await searchField(page).fill('TO-1007');
    await page.keyboard.press('Enter');
    expect(await searchField(page).inputValue()).toBe('TO-1007');
    await page.getByRole('button', { name: 'Add Customer' }).click();
    await page.getByLabel('Search patients').pressSequentially('Ada');
    await page.locator('[aria-busy="true"]').waitFor();
    await shot(page, 'counter-offline-customer');
    await page.getByRole('button', { name: 'Walk-in Customer', exact: true }).click();
    await shot(page, 'counter-offline-hold-reasons');
    expect(till.errors).toEqual([]);
    await till.close();
  });
});
