// The navigation menus of the signed-in frame, by branch kind and role, and
// the rules that filter, group and mark them.
import type { Session } from '../offline/records';

export type MenuGroup = 'Sell' | 'Stock' | 'Network' | 'Compliance' | 'Manage' | 'Head Office' | 'Settings';
export const GROUP_ORDER: readonly MenuGroup[] = [
  'Sell',
  'Stock',
  'Network',
  'Compliance',
  'Manage',
  'Head Office',
  'Settings',
];

export type BusinessFact = 'supplied' | 'branches' | 'areas' | 'warehouse' | 'priceLists';
export type ProductFeature = 'network';

export interface NavItem {
  label: string;
  icon: string;
  route: string;
  also?: readonly string[];
  group?: MenuGroup;
  roles?: readonly string[];
  notRoles?: readonly string[];
  permission?: string;
  anyPermission?: readonly string[];
  withoutPermission?: string;
  feature?: ProductFeature;
  fact?: BusinessFact;
}

/** What the hosted API says about the business; absent on local pages, where no fact holds. */
export interface BusinessFacts {
  hasWarehouse?: boolean;
  branchSupplied?: boolean;
  branchCount?: number;
  hasAreas?: boolean;
  priceListCount?: number;
}

/** The compiled-in product record: the network feature is off. */
export const PRODUCT_FEATURES: Readonly<Record<ProductFeature, boolean>> = { network: false };

const MANAGERS = ['branch_manager', 'superintendent'];

export const COMMUNITY_MENU: readonly NavItem[] = [
  { group: 'Sell', label: 'Point of Sale', icon: 'till', route: '/pos' },
  {
    group: 'Sell',
    label: 'Prescriptions',
    icon: 'prescriptions',
    route: '/prescriptions',
    roles: ['pharmacist', 'superintendent', 'technician', 'branch_manager', 'cashier'],
  },
  { group: 'Sell', label: 'Patients', icon: 'users', route: '/patients' },
  { group: 'Stock', label: 'Inventory', icon: 'inventory', route: '/inventory', notRoles: ['cashier'] },
  {
    group: 'Stock',
    label: 'Receiving',
    icon: 'truck',
    route: '/receiving',
    also: ['/transfers'],
    permission: 'receive_stock',
  },
  {
    group: 'Stock',
    label: 'Purchase Orders',
    icon: 'docs',
    route: '/purchase-orders',
    roles: ['procurement', ...MANAGERS],
  },
  {
    group: 'Stock',
    label: 'Suppliers',
    icon: 'building',
    route: '/suppliers',
    also: ['/supplier-invoices', '/supplier-submissions', '/supplier-payments', '/supplier-credit-notes'],
    roles: ['procurement', ...MANAGERS],
  },
  {
    group: 'Stock',
    label: 'Stock from the Warehouse',
    icon: 'box',
    route: '/purchase-orders/from-warehouse',
    permission: 'raise_po',
    withoutPermission: 'run_replenishment',
    fact: 'supplied',
  },
  {
    group: 'Stock',
    label: 'Replenishment',
    icon: 'refresh',
    route: '/warehouse/replenishment',
    permission: 'run_replenishment',
    fact: 'warehouse',
  },
  {
    group: 'Stock',
    label: 'Product Prices',
    icon: 'tag',
    route: '/chain/prices',
    permission: 'manage_prices',
    fact: 'priceLists',
  },
  {
    group: 'Stock',
    label: 'Between Branches',
    icon: 'transfer',
    route: '/between-branches',
    also: ['/pos/holds'],
    fact: 'branches',
  },
  {
    group: 'Network',
    label: 'Referrals',
    icon: 'network',
    route: '/network/referrals',
    roles: ['pharmacist', ...MANAGERS],
    feature: 'network',
  },
  {
    group: 'Network',
    label: 'Wallet',
    icon: 'bank',
    route: '/network/wallet',
    roles: ['pharmacist', 'branch_manager'],
    feature: 'network',
  },
  {
    group: 'Compliance',
    label: 'Controlled Drugs',
    icon: 'shield',
    route: '/inventory/controlled-drugs',
    anyPermission: ['record_cd', 'witness_cd'],
  },
  {
    group: 'Compliance',
    label: 'Temperature Log',
    icon: 'thermometer',
    route: '/inventory/temperatures',
    notRoles: ['cashier'],
  },
  { group: 'Compliance', label: 'Recalls', icon: 'alert', route: '/inventory/recalls', permission: 'manage_recalls' },
  {
    group: 'Manage',
    label: 'Overview',
    icon: 'dashboard',
    route: '/dashboard',
    also: ['/head-office'],
    permission: 'view_all_branches',
  },
  {
    group: 'Manage',
    label: 'Dashboard',
    icon: 'dashboard',
    route: '/dashboard',
    withoutPermission: 'view_all_branches',
    roles: ['branch_manager', 'superintendent', 'procurement', 'storekeeper'],
  },
  {
    group: 'Manage',
    label: 'Approvals',
    icon: 'docCheck',
    route: '/approvals',
    roles: ['branch_manager', 'superintendent', 'procurement'],
  },
  { group: 'Manage', label: 'End of Day', icon: 'calendarX', route: '/end-of-day', permission: 'approve_count' },
  { group: 'Manage', label: 'HMO Claims', icon: 'idCard', route: '/hmo-claims', permission: 'hmo_claims' },
  { group: 'Manage', label: 'Transaction Times', icon: 'clock', route: '/sale-speed', permission: 'manage_tills' },
  { group: 'Manage', label: 'Payments', icon: 'cash', route: '/payments', roles: MANAGERS },
  {
    group: 'Manage',
    label: 'Approval Rules',
    icon: 'scale',
    route: '/chain/approval-rules',
    permission: 'manage_structure',
    fact: 'areas',
  },
];

// The settings pages the frame knows of: the ones that need no branch. The
// hosted application lists more; none of them is compiled in.
export const SETTINGS_MENU: readonly NavItem[] = [
  { group: 'Settings', label: 'Getting Started', icon: 'check', route: '/settings/getting-started', roles: MANAGERS },
  { group: 'Settings', label: 'Business', icon: 'building', route: '/settings/business', roles: MANAGERS },
  { group: 'Settings', label: 'Staff', icon: 'users', route: '/settings/staff', roles: MANAGERS },
  { group: 'Settings', label: 'Roles', icon: 'shield', route: '/settings/roles', roles: MANAGERS },
  { group: 'Settings', label: 'Branches', icon: 'building', route: '/settings/branches', roles: MANAGERS },
  { group: 'Settings', label: 'Price Lists', icon: 'tag', route: '/settings/price-lists', roles: MANAGERS },
  { group: 'Settings', label: 'Plan and Billing', icon: 'card', route: '/settings/plan', roles: MANAGERS },
];

const SETTINGS_WITHOUT_BRANCH = [
  '/settings',
  '/settings/getting-started',
  '/settings/business',
  '/settings/staff',
  '/settings/roles',
  '/settings/warehouses',
  '/settings/network',
  '/settings/hmos',
  '/settings/price-lists',
  '/settings/plan',
  '/settings/plan/not-included',
];

/** Settings paths that a session without a branch may open. */
export function settingsNeedsNoBranch(path: string): boolean {
  return (
    SETTINGS_WITHOUT_BRANCH.includes(path) || path === '/settings/branches' || path.startsWith('/settings/branches/')
  );
}

function factHolds(fact: BusinessFact, facts: BusinessFacts | null | undefined): boolean {
  if (!facts) return false;
  switch (fact) {
    case 'supplied':
      return !!facts.hasWarehouse && !!facts.branchSupplied;
    case 'branches':
      return (facts.branchCount ?? 0) > 1;
    case 'areas':
      return !!facts.hasAreas;
    case 'warehouse':
      return !!facts.hasWarehouse;
    case 'priceLists':
      return (facts.priceListCount ?? 0) > 1;
  }
}

/** Whether every condition of the item holds for this role, these permissions and facts. */
export function itemAdmitted(
  item: NavItem,
  role: string,
  permissions: readonly string[],
  facts?: BusinessFacts | null,
): boolean {
  if (item.roles && !item.roles.includes(role)) return false;
  if (item.notRoles?.includes(role)) return false;
  if (item.permission && !permissions.includes(item.permission)) return false;
  if (item.anyPermission && !item.anyPermission.some((p) => permissions.includes(p))) return false;
  if (item.withoutPermission && permissions.includes(item.withoutPermission)) return false;
  if (item.feature && !PRODUCT_FEATURES[item.feature]) return false;
  if (item.fact && !factHolds(item.fact, facts)) return false;
  return true;
}

const AREA_ROLES = ['area_manager', 'regional_manager'];
const WAREHOUSE_ROLES = ['warehouse_supervisor', 'warehouse_staff'];

export type MenuKind = 'area' | 'warehouse' | 'superintendent' | 'hospital' | 'platform' | 'community';

export function menuKind(session: Session): MenuKind {
  const role = session.user.role;
  const kind = session.branch?.kind || 'community';
  if (AREA_ROLES.includes(role)) return 'area';
  if (kind === 'warehouse' || WAREHOUSE_ROLES.includes(role)) return 'warehouse';
  if (session.platform) return 'platform';
  if (role === 'superintendent' && kind === 'community') return 'superintendent';
  if (kind === 'hospital') return 'hospital';
  return 'community';
}

const COMPLIANCE_ITEMS = COMMUNITY_MENU.filter((item) => item.group === 'Compliance');

// The other menus lead to hosted pages; what the till knows of them is that
// the hospital and warehouse menus end with the three compliance items. The
// rest of their items, and the menus of a superintendent, of area and
// regional managers and of the maker's staff, are the hosted application's.
export const MAIN_MENUS: Readonly<Record<MenuKind, readonly NavItem[]>> = {
  community: COMMUNITY_MENU,
  hospital: COMPLIANCE_ITEMS,
  warehouse: COMPLIANCE_ITEMS,
  superintendent: [],
  area: [],
  platform: [],
};

export function mainMenu(session: Session): readonly NavItem[] {
  return MAIN_MENUS[menuKind(session)];
}

/** The main menu and then the settings menu, each filtered for the session. */
export function menuFor(session: Session, facts?: BusinessFacts | null): NavItem[] {
  const { role } = session.user;
  const admit = (item: NavItem) => itemAdmitted(item, role, session.permissions, facts);
  const main = mainMenu(session).filter(admit);
  const kind = menuKind(session);
  if (kind === 'platform' || kind === 'warehouse' || kind === 'area') return main;
  let settings = SETTINGS_MENU.filter(admit);
  if (!session.branch) settings = settings.filter((i) => settingsNeedsNoBranch(i.route));
  if (session.branch?.live) settings = settings.filter((i) => i.route !== '/settings/getting-started');
  return [...main, ...settings];
}

export interface MenuSection {
  group: MenuGroup | null;
  /** False for the section without group, and for a Settings group of one item. */
  heading: boolean;
  items: NavItem[];
}

export function menuSections(items: readonly NavItem[]): MenuSection[] {
  const sections: MenuSection[] = [];
  const loose = items.filter((i) => !i.group);
  if (loose.length > 0) sections.push({ group: null, heading: false, items: loose });
  for (const group of GROUP_ORDER) {
    const inGroup = items.filter((i) => i.group === group);
    if (inGroup.length === 0) continue;
    sections.push({ group, heading: !(group === 'Settings' && inGroup.length === 1), items: inGroup });
  }
  return sections;
}

const covers = (route: string, path: string) => path === route || path.startsWith(`${route}/`);

/** The item whose route or further route is the path or a prefix of it; the longest route wins. */
export function currentItem(items: readonly NavItem[], path: string): NavItem | null {
  let best: NavItem | null = null;
  let bestLength = -1;
  for (const item of items) {
    for (const route of [item.route, ...(item.also ?? [])]) {
      if (covers(route, path) && route.length > bestLength) {
        best = item;
        bestLength = route.length;
      }
    }
  }
  return best;
}

/** Whether the menu holds an item for exactly this route that the session is admitted to. */
export function menuHoldsRoute(session: Session, route: string, facts?: BusinessFacts | null): boolean {
  return mainMenu(session).some(
    (item) => item.route === route && itemAdmitted(item, session.user.role, session.permissions, facts),
  );
}

/**
 * The Overview leads to /head-office when the user sees every branch, the
 * business has more than one, and the user looks at all of them or has no branch.
 */
export function overviewLeadsToHeadOffice(
  session: Session,
  facts: BusinessFacts | null | undefined,
  looksAtAllBranches: boolean,
): boolean {
  return (
    session.permissions.includes('view_all_branches') &&
    factHolds('branches', facts) &&
    (looksAtAllBranches || session.branch === null)
  );
}

/** The items with the Overview led to /head-office when it should be (and still current on /dashboard). */
export function withOverviewRoute(items: readonly NavItem[], toHeadOffice: boolean): NavItem[] {
  if (!toHeadOffice) return [...items];
  return items.map((item) =>
    item.label === 'Overview' && item.route === '/dashboard'
      ? { ...item, route: '/head-office', also: ['/dashboard'] }
      : item,
  );
}

/** The features of these items that the business's plan leaves out; none without a plan. */
export function lockedFeatures(items: readonly NavItem[], plan: readonly string[] | null | undefined): Set<string> {
  const locked = new Set<string>();
  if (!plan) return locked;
  for (const item of items) if (item.feature && !plan.includes(item.feature)) locked.add(item.feature);
  return locked;
}

/** Where an item not in the plan leads: the plan page, told which feature and from where. */
export function notIncludedHref(item: NavItem): string {
  const query = new URLSearchParams({ feature: item.feature ?? '', from: item.route });
  return `/settings/plan/not-included?${query.toString()}`;
}

/** The pending count of an item (0 when none). */
export const pendingOf = (item: NavItem, counts: Readonly<Record<string, number>> | undefined): number =>
  counts?.[item.route] ?? 0;
