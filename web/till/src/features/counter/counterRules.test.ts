// The counter's rules and texts that need no page.
import { describe, expect, it } from 'vitest';
import { ApiError } from '../../lib/api/apiError';
import { amountToPay, discountAllowed, type Cart, type CartLine } from '../../lib/cart';
import { decideAdd, decideQuickPick, type Picked } from './addRules';
import type { QuickPick } from './QuickPicks';
import {
  batchText,
  checkerName,
  clearSaleText,
  countRowText,
  discountAmountText,
  discountLabel,
  lineTag,
} from './counterTexts';
import { discountFigures, limitText } from './discountRules';
import { gateCard } from './gate';
import { approvalOf } from './ManagerApproval';
import {
  approvalIntro,
  badPinText,
  branchDetail,
  networkLine,
  nobodyHereText,
  phoneText,
  pinLabel,
  quickAddMissing,
  undoLeftText,
} from './onlineTexts';
import { cashier, TILL_STATE } from '../../../test/counterSeed';
import { tillState } from '../../../test/priceLists';

const line = (changes: Partial<CartLine> = {}): CartLine => ({
  key: 'k',
  productId: 'p',
  packId: 'pk',
  name: 'Cetirizine 10mg tablet',
  packName: 'Box',
  packUnits: 10,
  unitPriceKobo: 70_000,
  qty: 1,
  department: 'medicines',
  ...changes,
});

describe('line texts', () => {
  const pick = (batchNumber: string, qty: number) => ({
    batchId: batchNumber,
    batchNumber,
    expiresOn: '2028-01-31',
    locationId: 's',
    locationName: 'Shelf',
    qty,
  });
  const chosen = (expiresOn: string) => ({ batchId: 'b', batchNumber: 'B7', expiresOn, locationId: 's', reason: 'x' });
  it.each([
    ['a chosen batch', line({ batch: chosen('2028-03-31') }), [pick('A', 1)], 'batch B7, exp 03/2028'],
    ['a chosen batch without expiry', line({ batch: chosen('2999-12-31') }), undefined, 'batch B7'],
    ['one picked batch', line(), [pick('A', 2)], 'batch A'],
    ['two picked batches', line(), [pick('A', 1), pick('B', 2)], 'batch A (1), B (2)'],
    ['no picks', line(), [], null],
  ])('batch text of %s', (_n, l, picks, text) => expect(batchText(l, picks)).toBe(text));

  it.each([
    ['out of stock', line(), { packId: 'pk', available: 3 }, 'Only 3 in stock'],
    ['out of stock, no figure', line(), { packId: 'pk' }, 'Only 0 in stock'],
    ['another pack out of stock', line(), { packId: 'other', available: 1 }, 'Earliest expiry'],
    ['details to finish', line({ detailsToFinish: true }), null, 'Details to finish'],
    [
      'a chosen batch',
      line({
        batch: {
          ...line().batch!,
          batchId: 'b',
          batchNumber: 'B',
          expiresOn: '2028-01-01',
          locationId: 's',
          reason: 'Customer asked',
        },
      }),
      null,
      'Chosen · Customer asked',
    ],
  ])('tag of %s', (_n, l, oos, text) => expect(lineTag(l, oos).text).toBe(text));

  it.each([
    ['Dr Ada Bello Obi', 'A. Bello Obi'],
    ['Pharm. Chidi Okeke', 'C. Okeke'],
    ['Bisi', 'Bisi'],
  ])('checker %s reads %s', (name, text) => expect(checkerName(name)).toBe(text));

  it('counts, discount label and the clearing text', () => {
    expect(countRowText(0, 0)).toBe('No items');
    expect(countRowText(1, 1)).toBe('1 item · 1 unit');
    expect(countRowText(2, 5)).toBe('2 items · 5 units');
    expect(discountLabel({ lines: [], discount: { kind: 'percent', value: 5, approvedBy: 'Bayo' } })).toBe(
      'Discount · 5%, approved by Bayo',
    );
    expect(discountLabel({ lines: [], discount: { kind: 'amount', value: 500 } })).toBe('Discount · fixed');
    expect(clearSaleText(1, 45_000, true)).toBe(
      'Everything in the sale (1 item, ₦450) is removed. The prescription returns to awaiting payment.',
    );
  });

  it('shows money in whole naira, a half going up', () => {
    expect(clearSaleText(2, 150_050, false)).toBe(
      'Everything in the sale (2 items, ₦1,501) is removed. Nothing has been sold yet.',
    );
    expect(discountAmountText(150_050)).toBe('−₦1,501');
    expect(discountAmountText(0)).toBe('₦0');
    expect(approvalIntro('discount', 150_050)).toBe(
      'A manager approves the discount of ₦1,501 on this till with their PIN. You stay signed in.',
    );
  });
});

describe('adding a product', () => {
  const product = (changes: Partial<Picked> = {}): Picked => ({
    id: 'p',
    genericName: 'Amoxicillin',
    strength: '250mg',
    schedule: 'otc',
    form: 'Capsule',
    department: 'medicines',
    packs: [
      { id: 'loose', units: 1, name: 'Capsule', canSell: false, price: { priceKobo: 100 } },
      { id: 'card', units: 10, name: 'Card', canSell: true, price: { priceKobo: 1_000 } },
    ],
    availableUnits: 100,
    ...changes,
  });
  it.each([
    ['a controlled drug', product({ schedule: 'cd' }), true, 'Amoxicillin 250mg needs a prescription'],
    [
      'prescription only, nobody on duty',
      product({ schedule: 'pom' }),
      false,
      'Amoxicillin 250mg needs a pharmacist on duty',
    ],
    ['no sellable priced pack', product({ packs: [] }), true, 'Amoxicillin 250mg has no price'],
  ])('refuses %s', (_n, p, onDuty, title) => {
    const d = decideAdd(p, onDuty as boolean);
    expect(d.kind === 'refuse' && d.refusal.title).toBe(title);
  });
  it('adds the first sellable pack, not in stock below one pack', () => {
    const d = decideAdd(product({ schedule: 'pom', availableUnits: 9 }), true);
    expect(d).toMatchObject({
      kind: 'add',
      unavailable: true,
      item: {
        packId: 'card',
        name: 'Amoxicillin 250mg capsule',
        unitPriceKobo: 1_000,
        unavailable: true,
        schedule: 'pom',
      },
    });
    expect(decideAdd(product({ availableUnits: 0, detailsToFinish: true }), true)).toMatchObject({
      unavailable: false,
      item: { detailsToFinish: true },
    });
  });
  const quick: QuickPick = {
    productId: 'p9',
    packId: 'pk9',
    name: 'Amoxicillin 250mg',
    form: 'capsule',
    packName: 'Card',
    packUnits: 10,
    unitPriceKobo: 1_000,
    department: 'medicines',
    schedule: 'pom',
    availableUnits: 30,
  };
  it.each([
    ['refuses prescription only with nobody on duty', quick, false, { kind: 'refuse' }],
    ['adds prescription only with a pharmacist on duty', quick, true, { kind: 'add', unavailable: false }],
    [
      'adds below one pack as not in stock',
      { ...quick, schedule: 'otc' as const, availableUnits: 4 },
      false,
      { kind: 'add', unavailable: true, item: { unavailable: true, name: 'Amoxicillin 250mg capsule' } },
    ],
  ])('a quick pick: %s', (_n, p, onDuty, decision) => {
    expect(decideQuickPick(p, onDuty)).toMatchObject(decision);
  });
});

describe('the discount figures', () => {
  const cart: Cart = { lines: [line({ unitPriceKobo: 10_500 })] };
  const limits = { discountPct: 10, discountKobo: 500 };
  it.each([
    // 4.1 % of ₦105 is 430.5 kobo: the cart rounds it up, and so must the dialog
    ['percent', '4.1', 431, null, true],
    ['percent', '12', 1260, null, false],
    ['percent', '101', 10_500, 'At most 100%.', false],
    ['amount', '200', 10_500, null, false],
    ['amount', '1.2.3', 0, 'Enter an amount in naira.', true],
    ['amount', '5', 500, null, true],
    ['percent', '', 0, null, true],
    // a decimal comma is no number here, never 105 %
    ['percent', '10,5', 0, null, true],
    ['percent', '1,5', 0, null, true],
  ] as const)('%s "%s" gives %d kobo', (kind, text, amount, error, within) => {
    const f = discountFigures(kind, text, cart, limits);
    expect([f.amount, f.error, f.withinLimits]).toEqual([amount, error, within]);
    if (!error && kind === 'percent') {
      expect(amountToPay({ ...cart, discount: { kind, value: f.typed } })).toBe(10_500 - amount);
    }
  });
  it.each([
    ['no discount', undefined, 100_000, true],
    ['10 % of ₦1,000, within ₦500', { kind: 'percent', value: 10 }, 1_000, false],
    ['10 % of ₦50', { kind: 'percent', value: 10 }, 50, true],
    ['10 % of ₦1,000 with an approval', { kind: 'percent', value: 10, approvalToken: 't' }, 1_000, true],
    ['a fixed ₦6', { kind: 'amount', value: 600 }, 1_000, false],
  ])('checks again as the sale grows: %s', (_n, discount, naira, allowed) => {
    const sale: Cart = { lines: [line({ unitPriceKobo: naira * 100 })], ...(discount && { discount }) };
    expect(discountAllowed(sale, limits)).toBe(allowed);
    expect(discountAllowed(sale, {})).toBe(true);
  });
  it('names the limits', () => {
    expect(limitText({ discountPct: 10, discountKobo: 500_000 })).toBe('10% or ₦5,000 per sale');
    expect(limitText({})).toBe('No limit');
  });
});

describe('the gate', () => {
  const session = cashier();
  const other = tillState({ openedBy: { id: 'u-b', name: 'Bayo Ade' } });
  it.each([
    ['sells', session, 't', { data: TILL_STATE }, 'counter'],
    [
      'branch not live',
      cashier({ branch: { ...session.branch!, live: false } }),
      't',
      { data: TILL_STATE },
      'not_live',
    ],
    ['no device token', session, '', { error: new ApiError('offline', 'x') }, 'not_a_till'],
    ['not registered', session, 't', { error: new ApiError('device_not_registered', 'x') }, 'not_a_till'],
    ['load failed', session, 't', { error: new ApiError('server', 'x') }, 'load_error'],
    ['another’s shift', session, 't', { data: { ...other, sharedTills: false } }, 'other_shift'],
    ['another’s shift, shared', session, 't', { data: other }, 'counter'],
    ['no shift', session, 't', { data: { ...TILL_STATE, shift: null } }, 'no_shift'],
    ['cannot sell', cashier({ permissions: [] }), 't', { data: TILL_STATE }, 'cannot_sell'],
    ['loading', session, 't', {}, 'loading'],
  ])('%s', (_n, s, token, till, kind) => expect(gateCard(s, token, till).kind).toBe(kind));
});

describe('texts of the online dialogs', () => {
  it('approval', () => {
    expect(approvalIntro('discount', 50_000, ['branch_manager', 'superintendent', 'stock_keeper'])).toBe(
      'A manager approves the discount of ₦500 on this till with their PIN. You stay signed in. Approvers: branch manager, owner, stock keeper.',
    );
    expect(badPinText(new ApiError('bad_pin', 'x', { attemptsLeft: 1 }))).toBe(
      'Incorrect PIN. 1 attempt remaining before lockout.',
    );
    expect(badPinText(new ApiError('bad_pin', 'x', { attemptsLeft: 2 }))).toBe(
      'Incorrect PIN. 2 attempts remaining before lockout.',
    );
    expect(badPinText(new ApiError('bad_pin', 'x'))).toBe('Incorrect PIN.');
    const away = [1, 2, 3, 4].map((n) => ({ name: `M${n}`, role: 'area_manager', here: false }));
    expect(nobodyHereText('refund', ['area_manager'], away)).toBe(
      'No one at this branch can approve this amount. M1 (area manager), M2 (area manager), M3 (area manager) can, with their PIN on this till: the refund waits until one of them is here.',
    );
    expect(nobodyHereText('refund', ['cashier'], away)).toBeNull();
  });
  it('branches, phones and the network', () => {
    expect(phoneText('+234 803 123 4567')).toBe('0803 123 4567');
    expect(phoneText('12345')).toBe('12345');
    expect(
      branchDetail({
        branchId: 'b',
        name: 'Lekki',
        distanceKm: 4,
        bucket: '1_10',
        bucketLabel: '1 to 10',
        openNow: true,
        openUntil: '24:00',
        phone: '08031234567',
        sendThere: 'ok',
      }),
    ).toBe('Has 1 to 10 · open until midnight · 0803 123 4567');
    expect(networkLine({ status: 'ok', count: 1, nearestKm: 2, lowestPriceKobo: 120_000 })).toEqual({
      text: '1 pharmacy nearby has it · nearest 2 km · from ₦1,200',
      searchable: true,
    });
    expect(networkLine({ status: 'weird', count: 0, nearestKm: null, lowestPriceKobo: null })).toEqual({
      text: 'Controlled drugs never go through the network',
      searchable: false,
    });
    expect(undoLeftText('2026-01-01T00:01:05.000Z', Date.parse('2026-01-01T00:00:00.500Z'))).toBe('1:05');
    expect(undoLeftText('2026-01-01T00:00:00.000Z', Date.parse('2026-01-01T00:00:00.000Z'))).toBeNull();
  });
  it.each([
    [
      { approvalToken: 'tok', approvedBy: 'Bayo Ade' },
      { approvalToken: 'tok', approvedBy: 'Bayo Ade' },
    ],
    [{ approvalToken: 'tok' }, { approvalToken: 'tok', approvedBy: 'Bayo A.' }],
    [{ approvedBy: 'Bayo Ade' }, null],
    [{ approvalToken: '' }, null],
    [{ approvalToken: 7 }, null],
    [null, null],
  ])('takes the approval %j only with its token', (answer, approval) => {
    if (approval) expect(approvalOf(answer, 'Bayo A.')).toEqual(approval);
    else expect(() => approvalOf(answer, 'Bayo A.')).toThrow('Action failed. Try again.');
  });
  it.each([
    ['Bayo Ade', 'Bayo’s PIN'],
    ['Dr Bayo Ade', 'Dr’s PIN'],
    [' Ngozi  Okafor', 'Ngozi’s PIN'],
  ])('labels the PIN of %s with the first word of the name', (name, label) => {
    expect(pinLabel(name)).toBe(label);
  });
  it.each([
    [{ online: false }, 'Quick add needs a connection.'],
    [{ name: 'a' }, 'Enter the product name as on the pack.'],
    [{ department: null }, 'Select a department.'],
    [{ price: '0' }, 'Enter the price.'],
    [{ manager: null }, 'Select the manager approving the price.'],
    [{ pin: '12' }, 'Ask Bayo to enter their PIN.'],
    [{ pin: '12', manager: { name: 'Mrs Ngozi Okafor' } }, 'Ask Mrs to enter their PIN.'],
    [{}, null],
  ])('quick add with %o misses %s', (changes, text) => {
    const form = {
      online: true,
      name: 'Milk',
      department: 'groceries',
      price: '1,350',
      manager: { name: 'Bayo Ade' },
      pin: '1234',
    };
    expect(quickAddMissing({ ...form, ...changes })).toBe(text);
  });
});
