// @vitest-environment node
// The sign-in road of a till with no connection, on the built pages in Chromium.
import { describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { cacheEntries, TILL, type PersonSeed } from '../../../test/tillPeople';

const pages = pagesForSuite();
const ada: PersonSeed = { id: 'u-ada', name: 'Ada Obi', pin: '1357' };
const bayo: PersonSeed = {
  id: 'u-bayo',
  name: 'Bayo Martins',
  role: 'pharmacist',
  roleLabel: 'Pharmacist',
  pin: '2468',
};
const TOO_MANY = 'Too many attempts. Wait for the connection, then sign in with your password.';
const offlineTill = () => ({
  offline: true,
  store: { cache: cacheEntries([ada, bayo]) },
  localStorage: { 'quillon.device': JSON.stringify(TILL) },
});

describe('signing in on a till with no connection', () => {
  it('leads from the sign-in page to the PIN sign-in', async () => {
    const till = await pages.open('/sign-in', offlineTill());
    const { page } = till;
    await page.getByText('No internet connection').waitFor();
    // the mark says "Quillon" and the word beside it "Pharmacy", once
    expect(
      await page
        .locator('.signin-brand')
        .evaluate((el) => [...el.children].map((c) => c.getAttribute('alt') ?? c.textContent).join(' ')),
    ).toBe('Quillon Pharmacy');
    await shot(page, 'sign-in-offline');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await page.getByText('Enter your email or phone number and your password.').waitFor();
    await page.getByLabel('Email or phone number').fill('ada@example.ng');
    await page.getByLabel('Password', { exact: true }).fill('secret');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await page
      .getByText('Offline. Staff who signed in on this tablet in the last 7 days can still sign in with their PIN.')
      .waitFor();
    await page.getByRole('button', { name: 'Sign In Offline with Your PIN' }).click();
    await page.waitForURL('**/sign-in/offline');
    expect(await page.title()).toBe('Sign In Offline · Quillon Pharmacy');
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  });

  it('refuses PIN entry after five wrong, even for another person and after a reload, until the wait is over', async () => {
    const till = await pages.open('/offline', offlineTill());
    const { page } = till;
    await page.clock.install();
    await till.goto('/sign-in/offline');
    const people = page.locator('.person');
    await page.getByRole('button', { name: /Ada/ }).waitFor();
    // from here the page's time moves only when the test says
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5_000);
    expect(await people.allInnerTexts()).toEqual(['AO\nAda\nCashier', 'BM\nBayo\nPharmacist']);
    await expect.poll(() => page.getByRole('button', { name: '1' }).isDisabled()).toBe(true);
    await page.getByRole('button', { name: /Ada/ }).click();
    await page.keyboard.type('13');
    await page.getByText('2 of 4 digits entered').waitFor();
    await shot(page, 'sign-in-offline-pin');

    const texts = [
      'Incorrect PIN. 4 attempts remaining.',
      'Incorrect PIN. 3 attempts remaining.',
      'Incorrect PIN. 2 attempts remaining.',
      'Incorrect PIN. 1 attempt remaining.',
      TOO_MANY,
    ];
    await page.keyboard.type('00');
    for (const [i, text] of texts.entries()) {
      if (i > 0) {
        // keypad and keyboard both count
        for (const key of ['9', '9', '0']) await page.getByRole('button', { name: key, exact: true }).click();
        await page.keyboard.press(String(i));
      }
      await page.getByText(text).waitFor();
      await page.getByText('0 of 4 digits entered').waitFor();
    }
    // choosing another person keeps the pad dead and says why
    await page.getByRole('button', { name: /Bayo/ }).click();
    await page.keyboard.type('2468');
    await page.getByRole('button', { name: '2', exact: true }).click({ force: true });
    expect(await page.getByText('0 of 4 digits entered').count()).toBe(1);
    expect(await page.getByText(TOO_MANY).count()).toBe(1);
    expect(page.url()).toMatch(/\/sign-in\/offline$/);

    // the count is the till's, not the visit's
    await till.goto('/sign-in/offline');
    await page.getByRole('button', { name: /Bayo/ }).click();
    await page.getByText(TOO_MANY).waitFor();
    await shot(page, 'sign-in-offline-wait');
    await page.keyboard.type('2468');
    expect(await page.getByRole('button', { name: '2', exact: true }).isDisabled()).toBe(true);
    expect(page.url()).toMatch(/\/sign-in\/offline$/);

    // the wait ends by itself
    await page.clock.runFor(30_000);
    await expect
      .poll(() => page.getByRole('button', { name: '2', exact: true }).isEnabled(), { timeout: 30_000 })
      .toBe(true);
    expect(await page.getByText(TOO_MANY).count()).toBe(0);
    await page.keyboard.type('2468');
    await page.waitForURL('**/pos');
    const stored = await page.evaluate(() => JSON.parse(sessionStorage.getItem('qln-session') ?? 'null'));
    expect(stored).toMatchObject({
      locked: false,
      offlinePin: true,
      session: { user: { id: 'u-bayo' }, needsStepUp: true },
    });
    expect(await page.evaluate(() => localStorage.getItem('qln-session'))).toBeNull();
    // Bayo's PIN clears Bayo's count only: Ada's five wrong stay the till's
    const attempts = new Map(till.shell.entries('cache')).get('pin-attempts');
    expect(attempts).toMatchObject({ till: 'till-4', people: { 'u-ada': { failures: 5 } } });
    expect(Object.keys((attempts as { people: object }).people)).toEqual(['u-ada']);
    await page.getByRole('status').filter({ hasText: 'Signed in offline as Bayo Martins' }).waitFor();
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  });
});
