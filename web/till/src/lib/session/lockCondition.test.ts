// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { cachedSession, TILL } from '../../../test/tillPeople';
import type { DeviceView } from '../device/device';
import { tillLockApplies } from './lockCondition';

const view = (change: Partial<DeviceView>): DeviceView => ({
  token: TILL.token,
  branchId: TILL.branchId,
  branchName: TILL.branchName,
  tillName: TILL.tillName,
  tillId: 'till-4',
  sharedTill: true,
  source: 'device',
  ...change,
});
const cashier = cachedSession({ id: 'u1', name: 'Ada Obi', pin: '' });

describe('tillLockApplies', () => {
  const CASES: [string, DeviceView, typeof cashier | null, boolean][] = [
    ['a shared till of the user’s branch', view({}), cashier, true],
    ['a shared till that names no branch', view({ branchId: '' }), cashier, true],
    ['a PC that is not a shared till', view({ token: '', sharedTill: false }), cashier, false],
    ['a shared till of another branch', view({ branchId: 'b-other' }), cashier, false],
    ['a platform user', view({}), { ...cashier, platform: { staff: true } }, false],
    [
      'a user without branch ids',
      view({}),
      { ...cashier, user: { ...cashier.user, branchIds: undefined as never } },
      false,
    ],
    ['no session', view({}), null, false],
  ];
  it.each(CASES)('%s: %s', (_label, device, session, applies) => {
    expect(tillLockApplies(session, device)).toBe(applies);
  });
});
