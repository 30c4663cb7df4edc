// @vitest-environment node
// The step-up dialog on the built counter page, asked by a request the
// stand-in API refuses until the second step is done.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pagesForSuite, shot } from '../../../test/pages/harness';
import { startStandInApi, type StandInApi } from '../../../test/standInApi';
import { cashier, counterSeed, TILL_STATE } from '../../../test/counterSeed';
import type { Session } from '../../lib/offline/records';

const pages = pagesForSuite();
const STEP_UP_FOR_ANOTHER = 'This code signed in another person or branch, so it was not used. Enter your own code.';
let api: StandInApi;
beforeAll(async () => {
  api = await startStandInApi();
});
afterAll(() => api.close());

const ada = cashier({ needsStepUp: true });
const stepped = { ...ada, needsStepUp: false };
const manager = cashier({
  user: { id: 'u-bisi', name: 'Bisi Adeyemi', role: 'branch_manager', roleLabel: 'Branch Manager' },
  needsStepUp: false,
});
const elsewhere = { ...stepped, branch: { ...ada.branch!, id: 'b-vi', name: 'Victoria Island' } };

type Code = { code: string; reply: { status?: number; json: unknown } };
const RIGHT: Code = { code: '123456', reply: { json: stepped } };
const WRONG: Code = {
  code: '000000',
  reply: { status: 401, json: { code: 'invalid_code', message: 'x', details: { attemptsLeft: 4 } } },
};
const codeFor = (answer: Session): Code => ({ code: '654321', reply: { json: answer } });

/** The counter online, with the till state refused until a step-up succeeds. */
async function counterAskingForCode() {
  let steppedUp = false;
  api.seen.length = 0;
  api.otherwise({ json: [] });
  api.on('GET', '/session', { json: ada });
  api.on('GET', '/tills/current/shift', () =>
    steppedUp ? { json: TILL_STATE } : { status: 403, json: { code: 'step_up_required', message: 'Step up' } },
  );
  api.on('POST', '/session/step-up', ({ body }) => {
    const code = (body as { code: string }).code;
    const known = [RIGHT, WRONG, codeFor(manager), codeFor(elsewhere)].find((c) => c.code === code);
    if (!known) return { status: 400, json: { code: 'bad_request', message: 'x' } };
    if (known === RIGHT) steppedUp = true;
    return known.reply;
  });
  // the counter waits for the till state, so the dialog comes first
  const till = await pages.open('/pos', { api, ...counterSeed({ session: ada }) });
  const dialog = till.page.getByRole('dialog', { name: 'Enter Your Code' });
  await dialog.waitFor();
  const stored = () =>
    till.page.evaluate(() => JSON.parse(localStorage.getItem('qln-session') ?? 'null')) as Promise<{
      session: Session;
    }>;
  const enter = async (code: string) => {
    await dialog.getByLabel('6-digit code from your authenticator app').fill(code);
    await dialog.getByRole('button', { name: 'Continue' }).click();
  };
  return { till, dialog, stored, enter };
}

describe('the step-up dialog', () => {
  it('takes the right code after a wrong one, and raises the same person’s session', async () => {
    const { till, dialog, stored, enter } = await counterAskingForCode();
    await enter(WRONG.code);
    await dialog.getByText('Incorrect code. 4 attempts remaining.').waitFor();
    await shot(till.page, 'step-up-wrong-code');
    expect((await stored()).session.needsStepUp).toBe(true);
    await enter(RIGHT.code);
    await dialog.waitFor({ state: 'detached' });
    expect((await stored()).session).toMatchObject({ user: { id: 'u-ada' }, needsStepUp: false });
    // the refused request is sent again once the step is done
    await expect.poll(() => api.seen.filter((s) => s.path === '/tills/current/shift').length).toBeGreaterThan(1);
    expect(till.errors).toEqual([]);
  });

  it.each([
    ['another person', manager],
    ['another branch', elsewhere],
  ])('refuses an answer for %s and leaves the till as it was', async (_label, answer) => {
    const { till, dialog, stored, enter } = await counterAskingForCode();
    await enter(codeFor(answer).code);
    await dialog.getByText(STEP_UP_FOR_ANOTHER).waitFor();
    if (answer === manager) await shot(till.page, 'step-up-another-person');
    expect((await stored()).session).toEqual(ada);
    expect(till.errors).toEqual([]);
  });

  it('closes on Cancel without a code and changes nothing', async () => {
    const { till, dialog, stored } = await counterAskingForCode();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(api.seen.filter((s) => s.path === '/session/step-up')).toEqual([]);
    expect((await stored()).session).toEqual(ada);
    expect(till.errors).toEqual([]);
  });
});
