import { describe, expect, it } from 'vitest';
import { makeSession } from '../../../test/sessions';
import {
  COMMUNITY_MENU,
  currentItem,
  lockedFeatures,
  menuFor,
  menuHoldsRoute,
  menuSections,
  notIncludedHref,
  overviewLeadsToHeadOffice,
  withOverviewRoute,
  type BusinessFacts,
  type NavItem,
} from './menus';

const labels = (role: string, permissions: string[], facts?: BusinessFacts | null) =>
  menuFor(makeSession({ user: { role }, permissions }), facts).map((i) => i.label);

describe('the community menu with no business facts', () => {
  it.each([
    ['cashier', ['sell'], ['Point of Sale', 'Prescriptions', 'Patients']],
    [
      'cashier',
      ['sell', 'receive_stock', 'record_cd'],
      ['Point of Sale', 'Prescriptions', 'Patients', 'Receiving', 'Controlled Drugs'],
    ],
    [
      'pharmacist',
      ['sell', 'record_cd'],
      ['Point of Sale', 'Prescriptions', 'Patients', 'Inventory', 'Controlled Drugs', 'Temperature Log'],
    ],
    [
      'branch_manager',
      [
        'sell',
        'receive_stock',
        'raise_po',
        'manage_prices',
        'approve_count',
        'manage_tills',
        'manage_structure',
        'run_replenishment',
      ],
      [
        'Point of Sale',
        'Prescriptions',
        'Patients',
        'Inventory',
        'Receiving',
        'Purchase Orders',
        'Suppliers',
        'Temperature Log',
        'Dashboard',
        'Approvals',
        'End of Day',
        'Transaction Times',
        'Payments',
        'Business',
        'Staff',
        'Roles',
        'Branches',
        'Price Lists',
        'Plan and Billing',
      ],
    ],
  ])('%s with %j', (role, permissions, expected) => {
    const got = labels(role, permissions, null);
    expect(got).toEqual(expected);
    for (const never of [
      'Stock from the Warehouse',
      'Replenishment',
      'Product Prices',
      'Between Branches',
      'Approval Rules',
      'Referrals',
      'Wallet',
    ]) {
      expect(got).not.toContain(never);
    }
  });

  it('shows the fact-bound items once the facts hold', () => {
    const got = labels('branch_manager', ['raise_po', 'manage_prices', 'manage_structure'], {
      hasWarehouse: true,
      branchSupplied: true,
      branchCount: 3,
      hasAreas: true,
      priceListCount: 2,
    });
    expect(got).toEqual(
      expect.arrayContaining(['Stock from the Warehouse', 'Product Prices', 'Between Branches', 'Approval Rules']),
    );
    expect(got).not.toContain('Referrals');
  });

  it('never lists Inventory or Temperature Log for a cashier', () => {
    const got = labels('cashier', ['sell', 'receive_stock', 'record_cd', 'manage_recalls', 'approve_count']);
    expect(got).not.toContain('Inventory');
    expect(got).not.toContain('Temperature Log');
  });
});

describe('the menu by branch kind and role', () => {
  const branch = (kind: string) => ({ id: 'b1', name: 'B', live: true, kind, pharmacistOnDuty: true });
  const menu = (changes: Parameters<typeof makeSession>[0]) => menuFor(makeSession(changes)).map((i) => i.label);

  it.each([
    [
      'a hospital branch lists its compliance items and settings',
      {
        user: { role: 'hospital_pharmacist' },
        permissions: ['record_cd', 'manage_recalls'],
        branch: branch('hospital'),
      },
      ['Controlled Drugs', 'Temperature Log', 'Recalls'],
    ],
    [
      'a warehouse lists its compliance items, no settings',
      { user: { role: 'warehouse_staff' }, permissions: ['witness_cd'], branch: branch('warehouse') },
      ['Controlled Drugs', 'Temperature Log'],
    ],
    [
      'a superintendent of a community branch, only settings',
      { user: { role: 'superintendent' }, permissions: ['sell'], branch: branch('community') },
      ['Business', 'Staff', 'Roles', 'Branches', 'Price Lists', 'Plan and Billing'],
    ],
    ['an area manager, nothing', { user: { role: 'area_manager' }, permissions: ['sell'], branch: null }, []],
    ['the maker’s staff, nothing', { platform: { role: 'support' }, permissions: ['sell'] }, []],
  ])('%s', (_label, changes, expected) => {
    expect(menu(changes)).toEqual(expected);
  });

  it('sends a pharmacist of a hospital branch to the dashboard: its menu holds no counter', () => {
    const session = makeSession({ user: { role: 'pharmacist' }, branch: branch('hospital') });
    expect(menuHoldsRoute(session, '/pos')).toBe(false);
  });
});

describe('menu sections and the current item', () => {
  const manager = menuFor(makeSession({ user: { role: 'branch_manager' }, permissions: ['sell'] }));

  it('groups in the group order, leaving out empty groups', () => {
    expect(menuSections(manager).map((s) => s.group)).toEqual(['Sell', 'Stock', 'Compliance', 'Manage', 'Settings']);
  });

  it('drops the heading of a Settings group with one item', () => {
    const one = menuSections([{ group: 'Settings', label: 'Staff', icon: 'users', route: '/settings/staff' }]);
    expect(one).toEqual([{ group: 'Settings', heading: false, items: [one[0].items[0]] }]);
  });

  it.each([
    ['/pos/pay', 'Point of Sale'],
    ['/pos', 'Point of Sale'],
    ['/posters', null],
    ['/inventory/temperatures/today', 'Temperature Log'],
    ['/inventory/abc', 'Inventory'],
    ['/transfers/t1', null],
  ])('%s marks %s', (path, label) => {
    expect(currentItem(manager, path)?.label ?? null).toBe(label);
  });

  it('counts a further route as the item', () => {
    const keeper = menuFor(makeSession({ user: { role: 'cashier' }, permissions: ['receive_stock'] }));
    expect(currentItem(keeper, '/transfers/t1')?.label).toBe('Receiving');
  });
});

describe('the Overview item', () => {
  const chain = { branchCount: 3 };
  const head = (changes: Parameters<typeof makeSession>[0] = {}) =>
    makeSession({ user: { role: 'branch_manager' }, permissions: ['view_all_branches'], ...changes });
  it.each([
    ['all branches of a chain', head(), chain, true, true],
    ['a chain, no branch', head({ branch: null }), chain, false, true],
    ['a chain, one branch looked at', head(), chain, false, false],
    ['one branch only', head(), { branchCount: 1 }, true, false],
    ['no business facts (local pages)', head({ branch: null }), null, true, false],
    ['without view_all_branches', head({ permissions: [] }), chain, true, false],
  ])('%s: leads to /head-office %s', (_, session, facts, allBranches, toHeadOffice) => {
    expect(overviewLeadsToHeadOffice(session, facts, allBranches)).toBe(toHeadOffice);
    const overview = withOverviewRoute(menuFor(session, facts), toHeadOffice).find((i) => i.label === 'Overview');
    expect(overview?.route ?? null).toBe(
      session.permissions.includes('view_all_branches') ? (toHeadOffice ? '/head-office' : '/dashboard') : null,
    );
  });

  it('stays the current item on either of its routes', () => {
    const items = withOverviewRoute(menuFor(head(), chain), true);
    for (const path of ['/head-office', '/dashboard', '/head-office/branches'])
      expect(currentItem(items, path)?.label).toBe('Overview');
  });
});

describe('plan marks', () => {
  const referrals = COMMUNITY_MENU.find((i) => i.label === 'Referrals')!;
  const items: NavItem[] = [COMMUNITY_MENU[0], referrals];
  it.each([
    [null, []],
    [['network'], []],
    [[], ['network']],
    [['hmo'], ['network']],
  ])('a plan of %j leaves out %j', (plan, locked) => {
    expect([...lockedFeatures(items, plan)]).toEqual(locked);
  });

  it('leads an item not in the plan to the plan page with its feature and route', () => {
    expect(notIncludedHref(referrals)).toBe('/settings/plan/not-included?feature=network&from=%2Fnetwork%2Freferrals');
  });
});
