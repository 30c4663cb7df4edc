// @vitest-environment node
// The counter's parts that ask the server, on the built "/pos" page against
// the stand-in API: batch picks and the batch chooser, the manager's approval
// of a discount, quick picks, quick add, and a referral with its undo.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { startStandInApi, type StandInApi } from '../../../test/standInApi';
import {
  addBySearch,
  cashier,
  counterSeed,
  EVA_WATER,
  openCounterOnline,
  PRICES,
  readCart,
  searchField,
  TILL_STATE,
} from '../../../test/counterSeed';

const pages = pagesForSuite();
let api: StandInApi;
beforeAll(async () => {
  api = await startStandInApi();
});
afterAll(() => api.close());

const session = cashier();
const STAFF = [
  { id: 'u-ada', name: 'Ada Obi', initials: 'AO', roleLabel: 'Cashier', lastActiveAt: null },
  { id: 'u-bayo', name: 'Bayo Ade', initials: 'BA', roleLabel: 'Branch Manager', lastActiveAt: null },
];

// Every line's units from one batch, P-100.
const pickAnswer = (lines: { packId: string; qty: number }[]) => ({
  json: {
    lines: lines.map((l) => ({
      packId: l.packId,
      productId: l.packId.split('-')[0],
      unitPriceKobo: 45_000,
      picks: [
        {
          batchId: 'b1',
          batchNumber: 'P-100',
          expiresOn: '2027-06-30',
          locationId: 'shelf',
          locationName: 'Shelf A',
          qty: l.qty,
        },
      ],
    })),
  },
});

beforeEach(() => {
  api.seen.length = 0;
  api.on('GET', '/session', { json: session });
  api.on('GET', '/tills/current/shift', { json: TILL_STATE });
  api.on('GET', '/products', ({ query }) => {
    const text = (query.get('search') ?? '').toLowerCase();
    const found = PRICES.products
      .filter((p) => p.genericName.toLowerCase().includes(text) || p.packs.some((k) => k.gtin?.endsWith(text)))
      .map((p) => ({ ...p, availableUnits: p.stock.reduce((n, s) => n + s.units, 0) }));
    return { json: found };
  });
  api.on('POST', '/sales/pick', ({ body }) => {
    const lines = (body as { lines: { packId: string; qty: number }[] }).lines;
    const short = lines.find((l) => l.packId === 'pcm-card' && l.qty > 1);
    if (short) {
      return {
        status: 409,
        json: { code: 'out_of_stock', message: 'Not enough', details: { packId: 'pcm-card', available: 1 } },
      };
    }
    return pickAnswer(lines);
  });
  api.on('GET', '/branches/b-ikeja/till-staff', { json: STAFF });
  api.on('GET', '/quick-add', {
    json: [
      EVA_WATER,
      {
        productId: 'amx',
        packId: 'amx-card',
        name: 'Amoxicillin 250mg',
        form: 'Capsule',
        packName: 'Card',
        packUnits: 12,
        unitPriceKobo: 45_000,
        department: 'medicines',
        schedule: 'pom',
        availableUnits: 100,
      },
    ],
  });
});

const field = searchField;

const openOnline = () => openCounterOnline(pages, api, { session });

describe('the counter online', () => {
  it('an "out_of_stock" pick blocks payment until the cart changes; a later batch needs a reason', async () => {
    api.on('GET', '/products/pcm/stock', {
      json: {
        batches: [
          {
            batchId: 'bx',
            batchNumber: 'P-001',
            expiresOn: '2025-01-31',
            locationId: 'shelf',
            locationName: 'Shelf A',
            qty: 48,
            state: 'available',
          },
          {
            batchId: 'b1',
            batchNumber: 'P-100',
            expiresOn: '2027-06-30',
            locationId: 'shelf',
            locationName: 'Shelf A',
            qty: 24,
            state: 'available',
          },
          {
            batchId: 'b0',
            batchNumber: 'P-050',
            expiresOn: '2027-01-31',
            locationId: 'back',
            locationName: 'Store',
            qty: 5,
            state: 'available',
          },
          {
            batchId: 'b2',
            batchNumber: 'P-200',
            expiresOn: '2029-01-31',
            locationId: 'shelf',
            locationName: 'Shelf A',
            qty: 120,
            state: 'available',
          },
          {
            batchId: 'b3',
            batchNumber: 'P-300',
            expiresOn: '2029-05-31',
            locationId: 'shelf',
            locationName: 'Shelf A',
            qty: 120,
            state: 'quarantined',
          },
        ],
      },
    });
    const till = await openOnline();
    const pay = till.page.getByRole('button', { name: /^Take Payment/ }).first();
    await addBySearch(till.page, 'para');
    await till.page.getByText('batch P-100').waitFor();
    await addBySearch(till.page, 'para');
    await till.page.getByText('Only 1 in stock').waitFor();
    expect(await pay.isDisabled()).toBe(true);
    await till.page.keyboard.press('F8');
    expect(new URL(till.page.url()).pathname).toBe('/pos');
    await till.page.getByRole('button', { name: 'One less Paracetamol 500mg tablet' }).click();
    await expect.poll(() => pay.isDisabled()).toBe(false);
    expect(await till.page.getByText('Only 1 in stock').count()).toBe(0);

    await till.page.getByRole('button', { name: 'Change Batch' }).click();
    const dialog = till.page.getByRole('dialog', { name: 'Choose a Batch · Paracetamol 500mg tablet' });
    await dialog.getByRole('radio', { name: 'Batch P-200' }).waitFor();
    // expired, too few units and not available are left out
    expect(await dialog.getByRole('radio').count()).toBe(2);
    expect(await dialog.innerText()).not.toContain('P-001');
    expect(await dialog.getByRole('button', { name: 'Select a Later Batch' }).isDisabled()).toBe(true);
    await dialog.getByRole('radio', { name: 'Batch P-200' }).check();
    await dialog.getByText('Why not P-100?').waitFor();
    await dialog.getByRole('radio', { name: 'Other (specify)' }).check();
    await dialog.getByLabel('Reason').fill('ab');
    const use = dialog.getByRole('button', { name: 'Use Batch P-200' });
    expect(await use.isDisabled()).toBe(true);
    await dialog.getByLabel('Reason').fill('abc');
    await shot(till.page, 'counter-batch-chooser');
    await use.click();
    await till.page.getByText('Chosen · abc').waitFor();
    expect(await till.page.locator('tr[data-line]').innerText()).toContain('batch P-200, exp 01/2029');
    expect((await readCart(till.page)).lines[0].batch).toEqual({
      batchId: 'b2',
      batchNumber: 'P-200',
      expiresOn: '2029-01-31',
      locationId: 'shelf',
      reason: 'abc',
    });
    // after a batch is chosen by hand the same product starts a line of its own
    await addBySearch(till.page, 'para');
    await expect.poll(async () => (await readCart(till.page)).lines.map((l) => l.qty)).toEqual([1, 1]);
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('keeps an F8 or a tap pressed while the batches are on their way, and takes payment once they land', async () => {
    for (const press of ['F8', 'tap'] as const) {
      let land = () => {};
      const landed = new Promise<void>((resolve) => (land = resolve));
      api.on('POST', '/sales/pick', async ({ body }) => {
        await landed;
        return pickAnswer((body as { lines: { packId: string; qty: number }[] }).lines);
      });
      const till = await openOnline();
      const asked = () => api.seen.filter((s) => s.path === '/sales/pick').length;
      const before = asked();
      await addBySearch(till.page, 'para');
      await expect.poll(asked).toBe(before + 1);
      if (press === 'F8') await till.page.keyboard.press('F8');
      else
        await till.page
          .getByRole('button', { name: /^Take Payment/ })
          .first()
          .click();
      const take = till.page.locator('.take-payment');
      await expect.poll(() => take.getAttribute('aria-busy')).toBe('true');
      if (press === 'F8') await shot(till.page, 'counter-take-payment-waiting-for-batches');
      expect(new URL(till.page.url()).pathname).toBe('/pos');
      land();
      await till.page.waitForURL('**/pos/pay?method=cash');
      expect(till.errors).toEqual([]);
      await till.close();
    }
  });

  it('a manager approves a discount above the limit with their PIN, cleared after every try', async () => {
    let tries = 0;
    api.on('POST', '/approvals', () =>
      ++tries === 1
        ? { status: 403, json: { code: 'bad_pin', message: 'Wrong', details: { attemptsLeft: 2 } } }
        : { json: { approvalToken: 'tok-1', approvedBy: 'Bayo Ade' } },
    );
    const till = await openOnline();
    await addBySearch(till.page, 'para');
    await till.page.getByRole('button', { name: 'Discount', exact: true }).click();
    await till.page.getByLabel('Percentage').fill('20');
    await till.page.getByRole('button', { name: 'Ask a Manager to Approve' }).click();
    const dialog = till.page.getByRole('dialog', { name: 'Manager Approval' });
    await dialog
      .getByText('A manager approves the discount of ₦90 on this till with their PIN. You stay signed in.')
      .waitFor();
    // the signed-in cashier is no approver
    await dialog.getByRole('radio', { name: /Bayo Ade/ }).waitFor({ state: 'attached' });
    expect(await dialog.getByRole('radio').count()).toBe(1);
    await dialog.getByText('Bayo Ade').click();
    const pin = dialog.getByLabel('Bayo’s PIN');
    await pin.fill('12a34');
    expect(await pin.inputValue()).toBe('1234');
    await shot(till.page, 'counter-manager-approval');
    await pin.press('Enter');
    await dialog.getByText('Incorrect PIN. 2 attempts remaining before lockout.').waitFor();
    expect(await pin.inputValue()).toBe('');
    await pin.fill('4321');
    await dialog.getByRole('button', { name: 'Approve ₦90' }).click();
    await expect
      .poll(async () => (await readCart(till.page)).discount)
      .toEqual({
        kind: 'percent',
        value: 20,
        approvalToken: 'tok-1',
        approvedBy: 'Bayo Ade',
      });
    await till.page.getByText('Discount · 20%, approved by Bayo Ade').waitFor();
    expect(api.seen.filter((s) => s.path === '/approvals').map((s) => s.body)).toEqual([
      { action: 'discount', amountKobo: 9_000, approverId: 'u-bayo', pin: '1234' },
      { action: 'discount', amountKobo: 9_000, approverId: 'u-bayo', pin: '4321' },
    ]);
    await shot(till.page, 'counter-discount-approved');
    await till.close();
  });

  it('quick picks add with a tap; an unknown barcode is added at a price a manager approves', async () => {
    api.on('GET', '/organisation/sales-settings', {
      json: {
        departments: [
          { key: 'medicines', enabled: true },
          { key: 'groceries', enabled: true, taxCode: 'vat_7_5' },
          { key: 'household', enabled: false },
        ],
      },
    });
    api.on('POST', '/sales/quick-add', {
      json: {
        productId: 'new',
        packId: 'new-pk',
        name: 'Peak Milk 160g',
        packName: 'Tin',
        priceKobo: 135_000,
        department: 'groceries',
        approvedBy: 'Bayo Ade',
      },
    });
    const till = await openOnline();
    await till.page.getByRole('heading', { name: 'Quick picks' }).waitFor();
    expect(await till.page.locator('.start-title').innerText()).toBe(
      'Scan or search to start · ● medicines · ● groceries',
    );
    const locked = till.page.getByRole('button', {
      name: 'Add Amoxicillin 250mg card of 12, ₦450, prescription only: locked, no pharmacist on duty',
    });
    await shot(till.page, 'counter-quick-picks');
    await locked.click();
    await till.page.getByRole('status').filter({ hasText: 'Amoxicillin 250mg needs a pharmacist on duty' }).waitFor();
    await till.page.getByRole('button', { name: 'Add Eva Water bottle, ₦300' }).click();
    await expect.poll(async () => (await readCart(till.page)).lines.map((l) => l.name)).toEqual(['Eva Water 75cl']);

    await field(till.page).fill('6154000000019');
    await till.page.keyboard.press('Enter');
    const dialog = till.page.getByRole('dialog', { name: 'Barcode not recognised' });
    await dialog.getByText('06154000000019 · scanned just now. Add it to continue the sale.').waitFor();
    const add = dialog.getByRole('button', { name: /^Add with Manager PIN/ });
    expect(await dialog.getByText('Enter the product name as on the pack.').count()).toBe(1);
    await dialog.getByLabel('Product name, as on the pack').fill(' Peak Milk 160g ');
    expect(await dialog.getByRole('radio', { name: 'Medicines' }).count()).toBe(0);
    await dialog.getByRole('radio', { name: 'Groceries' }).click();
    await dialog.getByLabel('Price', { exact: true }).fill('1,350');
    await dialog.getByText('Tax: VAT 7.5% (groceries usual). Change it later on the product.').waitFor();
    await dialog.getByText('Bayo Ade').click();
    await dialog.getByLabel('Bayo’s PIN').fill('1234');
    await shot(till.page, 'counter-quick-add');
    await dialog.getByRole('button', { name: 'Add with Manager PIN · ₦1,350' }).click();
    await till.page.getByRole('status').filter({ hasText: 'Peak Milk 160g added' }).waitFor();
    expect(add).toBeDefined();
    const lines = (await readCart(till.page)).lines;
    expect(lines[1]).toMatchObject({ productId: 'new', unitPriceKobo: 135_000, detailsToFinish: true, packUnits: 1 });
    expect(api.seen.find((s) => s.path === '/sales/quick-add')?.body).toEqual({
      gtin: '06154000000019',
      name: 'Peak Milk 160g',
      department: 'groceries',
      priceKobo: 135_000,
      managerId: 'u-bayo',
      managerPin: '1234',
    });
    await till.page.getByText('Details to finish').waitFor();
    await till.close();
  });

  it('refers a product not in stock to another branch, and undoes it', async () => {
    api.on('GET', '/network/where-else', {
      json: {
        otherBranches: true,
        branches: [
          {
            branchId: 'b-lekki',
            name: 'Lekki Branch',
            distanceKm: 12,
            bucket: '1_10',
            bucketLabel: '1 to 10 packs',
            openNow: true,
            openUntil: '21:00',
            phone: '+2348031234567',
            address: '5 Admiralty Way',
            sendThere: 'ok',
          },
          {
            branchId: 'b-yaba',
            name: 'Yaba Branch',
            distanceKm: null,
            bucket: '11_50',
            bucketLabel: '11 to 50 packs',
            openNow: true,
            openUntil: '18:30',
            sendThere: 'too_soon',
          },
        ],
        network: { status: 'ok', count: 3, nearestKm: 2, lowestPriceKobo: 32_000 },
      },
    });
    const undoUntil = new Date(Date.now() + 600_000).toISOString();
    api.on('POST', '/customer-holds', {
      json: {
        id: 'h1',
        number: 'CH-1042',
        packs: 2,
        atBranchName: 'Lekki Branch',
        atAddress: '5 Admiralty Way',
        atPhone: '08031234567',
        heldUntil: '2026-12-16T20:00:00.000Z',
        phoneLast4: '4567',
        textSent: true,
        fromBranchName: 'Ikeja Branch',
        undoUntil,
      },
    });
    api.on('POST', '/customer-holds/h1/undo', { status: 204 });
    const till = await openOnline();
    await addBySearch(till.page, 'oral');
    const dialog = till.page.getByRole('dialog', { name: 'Oral Rehydration not in stock here' });
    await dialog.getByText('Lekki Branch · 12 km').waitFor();
    expect(await dialog.innerText()).toContain('Has 1 to 10 packs · open until 21:00 · 0803 123 4567');
    expect(await dialog.innerText()).toContain('Closes at 18:30, too soon');
    expect(await dialog.innerText()).toContain('3 pharmacies nearby have it · nearest 2 km · from ₦320');
    await shot(till.page, 'counter-not-in-stock-online');
    await dialog.getByRole('button', { name: 'Refer to Branch' }).click();
    const refer = till.page.getByRole('dialog', { name: 'Refer customer to Lekki?' });
    await refer.getByRole('button', { name: 'One pack more' }).click();
    await refer.getByLabel('Customer’s phone (optional)').fill(' 08031234567 ');
    await shot(till.page, 'counter-referral');
    await refer.getByRole('button', { name: 'Hold it at Lekki' }).click();
    const done = till.page.getByRole('dialog', { name: 'Done' });
    await done.getByText('Ref CH-1042 · 2 × Oral Rehydration · removed from this sale').waitFor();
    expect(api.seen.find((s) => s.path === '/customer-holds')?.body).toEqual({
      productId: 'ors',
      packId: 'ors-sachet',
      packs: 2,
      atBranchId: 'b-lekki',
      phone: '08031234567',
    });
    await done.getByRole('button', { name: 'Done' }).click();
    await expect.poll(async () => (await readCart(till.page)).lines).toEqual([]);
    const bar = till.page
      .getByRole('status')
      .filter({ hasText: 'Oral Rehydration held at Lekki for the customer (CH-1042)' });
    await shot(till.page, 'counter-referred-bar');
    await bar.getByRole('button', { name: /^Undo · [5-9]:\d\d$/ }).click();
    await expect.poll(async () => (await readCart(till.page)).lines.map((l) => l.packId)).toEqual(['ors-sachet']);
    expect(await bar.count()).toBe(0);
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('sends a referral again with the same phone, from "/pos?again="', async () => {
    api.on('GET', '/customer-holds/h0', {
      json: {
        id: 'h0',
        number: 'CH-1000',
        phoneLast4: '4567',
        productId: 'ors',
        productName: 'Oral Rehydration Salts',
      },
    });
    api.on('GET', '/network/where-else', {
      json: {
        otherBranches: true,
        branches: [
          {
            branchId: 'b-lekki',
            name: 'Lekki Branch',
            distanceKm: null,
            bucket: '1_10',
            bucketLabel: '1 to 10 packs',
            openNow: false,
            sendThere: 'ok',
          },
        ],
        network: { status: 'not_member', count: 0, nearestKm: null, lowestPriceKobo: null },
      },
    });
    api.on('POST', '/customer-holds', {
      status: 422,
      json: { code: 'hold_refused', message: 'Lekki cannot hold it now.' },
    });
    api.on('GET', '/customer-holds/sent', { json: { sentToday: 2, stillHeld: 1 } });
    const till = await pages.open('/pos?again=h0', { api, ...counterSeed({ session }) });
    const dialog = till.page.getByRole('dialog', { name: 'Oral Rehydration not in stock here' });
    await dialog.getByText('Your business isn’t on the network · the owner joins it in Settings › Network').waitFor();
    expect(new URL(till.page.url()).search).toBe('');
    expect(await dialog.getByRole('button', { name: 'Find in Network' }).isDisabled()).toBe(true);
    expect(await dialog.getByRole('link', { name: 'Call' }).count()).toBe(0);
    await dialog.getByRole('button', { name: 'Refer to Branch' }).click();
    const refer = till.page.getByRole('dialog', { name: 'Refer customer to Lekki?' });
    await refer.getByText('Same phone as before: ••• 4567 (from CH-1000). Enter another to change it.').waitFor();
    await refer.getByRole('button', { name: 'Hold it at Lekki' }).click();
    await refer.getByText('Lekki cannot hold it now.').waitFor();
    expect(api.seen.find((s) => s.path === '/customer-holds' && s.method === 'POST')?.body).toEqual({
      productId: 'ors',
      packId: 'ors-sachet',
      packs: 1,
      atBranchId: 'b-lekki',
      phoneFromHoldId: 'h0',
    });
    await refer.getByRole('button', { name: 'Back' }).click();
    await till.page
      .getByRole('dialog', { name: 'Oral Rehydration not in stock here' })
      .getByRole('button', { name: 'Cancel' })
      .click();
    await till.page.getByRole('link', { name: 'Sent to Branches 1' }).waitFor();
    expect((await readCart(till.page)).lines.map((l) => [l.packId, l.unavailable])).toEqual([['ors-sachet', true]]);
    await till.close();
  });
});
