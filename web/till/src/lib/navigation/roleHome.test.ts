import { describe, expect, it } from 'vitest';
import { makeDevice, makeSession } from '../../../test/sessions';
import { reachableRoleHome, roleHome, ROLE_HOMES } from './roleHome';

// Each role with the permissions its menu items ask for.
const PERMISSIONS: Record<string, string[]> = {
  cashier: ['sell'],
  technician: ['sell'],
  pharmacist: ['sell'],
  hospital_pharmacist: ['sell'],
  superintendent: ['sell'],
  branch_manager: ['sell'],
  procurement: [],
  storekeeper: ['receive_stock'],
  area_manager: [],
  regional_manager: [],
};

const here = makeDevice();
const elsewhere = makeDevice({ branchId: 'b-yaba' });

describe('roleHome', () => {
  it.each([
    ['cashier', '/pos', '/pos'],
    ['technician', '/pos', '/prescriptions'],
    ['pharmacist', '/pos', '/prescriptions'],
    ['hospital_pharmacist', '/dashboard', '/dashboard'],
    ['superintendent', '/dashboard', '/dashboard'],
    ['branch_manager', '/dashboard', '/dashboard'],
    ['procurement', '/purchase-orders', '/purchase-orders'],
    ['storekeeper', '/receiving', '/receiving'],
    ['area_manager', '/dashboard', '/dashboard'],
    ['regional_manager', '/dashboard', '/dashboard'],
  ])('%s: %s on this till, %s elsewhere (community menu)', (role, onTill, away) => {
    const session = makeSession({ user: { role }, permissions: PERMISSIONS[role] });
    expect(roleHome(session, here)).toBe(onTill);
    expect(roleHome(session, elsewhere)).toBe(away);
  });

  it('covers every role of the table', () => {
    expect(Object.keys(ROLE_HOMES).sort()).toEqual(Object.keys(PERMISSIONS).sort());
  });

  it.each([
    [
      'a pharmacist on another branch’s till',
      makeSession({ user: { role: 'pharmacist' } }),
      elsewhere,
      '/prescriptions',
    ],
    [
      'a till that is not shared',
      makeSession({ user: { role: 'pharmacist' } }),
      makeDevice({ sharedTill: false, token: '' }),
      '/prescriptions',
    ],
    ['a shared till of no branch', makeSession({ user: { role: 'pharmacist' } }), makeDevice({ branchId: '' }), '/pos'],
    ['a cashier without "sell"', makeSession({ permissions: [] }), here, '/dashboard'],
    ['a role not in the table', makeSession({ user: { role: 'auditor' } }), here, '/dashboard'],
    ['no role', makeSession({ user: { role: '' } }), here, '/dashboard'],
    [
      'a warehouse branch',
      makeSession({ branch: { id: 'w', name: 'W', live: true, kind: 'warehouse', pharmacistOnDuty: false } }),
      here,
      '/warehouse',
    ],
    ['a warehouse role', makeSession({ user: { role: 'warehouse_staff' } }), here, '/warehouse'],
  ])('%s', (_name, session, device, expected) => {
    // The pharmacist's /prescriptions is in the menu for the role.
    expect(roleHome(session, device)).toBe(expected);
  });
});

describe('reachableRoleHome', () => {
  const pharmacist = makeSession({ user: { role: 'pharmacist' } });
  it.each([
    ['online, any home stands', pharmacist, elsewhere, true, '/prescriptions'],
    [
      'offline, a home not compiled in becomes the counter when the session may sell',
      pharmacist,
      elsewhere,
      false,
      '/pos',
    ],
    [
      'offline, without "sell" the offline notice',
      makeSession({ user: { role: 'pharmacist' }, permissions: [] }),
      elsewhere,
      false,
      '/offline',
    ],
    ['offline, a compiled-in home stands', makeSession(), elsewhere, false, '/pos'],
    ['offline, the dashboard stands', makeSession({ user: { role: 'branch_manager' } }), here, false, '/dashboard'],
    [
      'offline, a storekeeper gets the notice',
      makeSession({ user: { role: 'storekeeper' }, permissions: ['receive_stock'] }),
      here,
      false,
      '/offline',
    ],
  ])('%s', (_name, session, device, online, expected) => {
    expect(reachableRoleHome(session, device, null, online)).toBe(expected);
  });
});
