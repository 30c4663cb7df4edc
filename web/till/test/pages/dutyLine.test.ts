// @vitest-environment node
// The duty line in the signed-in frame's counter layout while no pharmacist is on duty.
import { expect, it } from 'vitest';
import { deviceRecordText, makeDevice, makeSession } from '../sessions';
import { pagesForSuite, shot } from './harness';

const pages = pagesForSuite();

it('tells a cashier on the branch’s till that prescriptions are locked and how a pharmacist signs on', async () => {
  const session = makeSession();
  const till = await pages.open('/pos', {
    offline: true,
    localStorage: {
      'qln-session': JSON.stringify({
        session: { ...session, branch: { ...session.branch!, pharmacistOnDuty: false } },
        locked: false,
      }),
      'quillon.device': deviceRecordText(makeDevice()),
    },
  });
  const { page } = till;
  await page
    .getByText(
      'No pharmacist on duty. Prescription items and controlled drugs are locked; over-the-counter sales continue.',
    )
    .waitFor();
  await page.getByRole('button', { name: 'Duty Status' }).click();
  await page.getByText('A pharmacist signs on at this till: Switch user, then Sign On as Pharmacist.').waitFor();
  expect(await page.getByRole('button', { name: 'Switch', exact: true }).count()).toBe(1);
  expect(await page.getByRole('button', { name: 'Sign On as Pharmacist' }).count()).toBe(0);
  await shot(page, 'counter-no-pharmacist');
  expect(till.violations).toEqual([]);
  expect(till.errors).toEqual([]);
  await till.close();
});
