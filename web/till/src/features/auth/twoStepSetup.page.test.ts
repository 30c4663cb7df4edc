// @vitest-environment node
// A first sign-in that must turn on two-step sign-in, on the built pages in
// Chromium against the stand-in API.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { makeSession } from '../../../test/sessions';
import { startStandInApi, type StandInApi } from '../../../test/standInApi';
import { TILL } from '../../../test/tillPeople';

const pages = pagesForSuite();
let api: StandInApi;
beforeAll(async () => {
  api = await startStandInApi();
});
afterAll(() => api.close());

const SECRET = 'JBSWY3DPEHPK3PXP';
const session = makeSession({ user: { needsTwoStep: true }, needsStepUp: false });

beforeEach(() => {
  api.seen.length = 0;
  api.on('POST', '/auth/sign-in', {
    json: {
      status: 'two_step_setup',
      ticket: 'setup-1',
      secret: SECRET,
      otpauthUrl: `otpauth://totp/Quillon:ada%40example.ng?secret=${SECRET}&issuer=Quillon`,
    },
  });
  api.on('GET', '/session', { json: session });
});

const online = () => ({ api, localStorage: { 'quillon.device': JSON.stringify(TILL) } });

async function signInToSetup(page: import('playwright-core').Page, keep: boolean) {
  await page.getByLabel('Email or phone number').fill(' ada@example.ng ');
  await page.getByLabel('Password', { exact: true }).fill('secret');
  if (keep) await page.getByLabel('Keep me signed in').check();
  await page.getByRole('button', { name: 'Sign In', exact: true }).click();
  return page.getByRole('dialog', { name: 'Set Up Two-Step Sign-In' });
}

describe('setting up two-step sign-in', () => {
  it('shows the key, refuses a wrong code, and a right code signs in', async () => {
    let tries = 0;
    api.on('POST', '/auth/two-step/setup', () =>
      ++tries === 1
        ? { status: 400, json: { code: 'invalid_code', message: 'Wrong', details: { attemptsLeft: 4 } } }
        : { json: { session } },
    );
    const till = await pages.open('/sign-in', online());
    const { page } = till;
    const dialog = await signInToSetup(page, true);
    await dialog.getByRole('img', { name: 'QR code for your authenticator app' }).waitFor();
    await dialog.getByText('JBSW Y3DP EHPK 3PXP').waitFor();
    const code = dialog.getByLabel('6-digit code from your authenticator app');
    await expect.poll(() => code.evaluate((el) => el === document.activeElement)).toBe(true);
    const turnOn = dialog.getByRole('button', { name: 'Turn On Two-Step Sign-In' });
    await page.keyboard.type('12345');
    expect(await turnOn.isDisabled()).toBe(true);
    await page.keyboard.type('6');
    await shot(page, 'sign-in-two-step-setup');
    await page.keyboard.press('Enter');
    await dialog.getByText('Incorrect code. 4 attempts remaining.').waitFor();
    expect(await code.inputValue()).toBe('');

    await code.fill('654321');
    await turnOn.click();
    await page.waitForURL('**/pos');
    await page.getByText('Signed in').first().waitFor();
    const setups = api.seen.filter((s) => s.path === '/auth/two-step/setup').map((s) => s.body);
    expect(setups).toEqual([
      { ticket: 'setup-1', code: '123456' },
      { ticket: 'setup-1', code: '654321' },
    ]);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('qln-session') ?? 'null'));
    expect(stored).toMatchObject({ locked: false, session: { user: { id: 'u-ada' } } });
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  });

  it('cancelling leaves no session and the form again; offline the code cannot be sent', async () => {
    api.on('POST', '/auth/two-step/setup', { json: { session } });
    const till = await pages.open('/sign-in', online());
    const { page } = till;
    let dialog = await signInToSetup(page, false);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Sign In', exact: true }).waitFor();

    dialog = await signInToSetup(page, false);
    await till.setOnline(false);
    await dialog.getByText('No internet connection. Setting up two-step sign-in needs the connection.').waitFor();
    await dialog.getByLabel('6-digit code from your authenticator app').fill('123456');
    expect(await dialog.getByRole('button', { name: 'Turn On Two-Step Sign-In' }).isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(api.seen.some((s) => s.path === '/auth/two-step/setup')).toBe(false);
    expect(
      await page.evaluate(() => [localStorage.getItem('qln-session'), sessionStorage.getItem('qln-session')]),
    ).toEqual([null, null]);
    expect(page.url()).toMatch(/\/sign-in$/);
    expect(till.errors).toEqual([]);
  });
});
