// Where a signed-in user starts, by role, on this till or elsewhere.
import type { DeviceView } from '../device/device';
import type { Session } from '../offline/records';
import { menuHoldsRoute, type BusinessFacts } from './menus';

export const ROLE_HOMES: Readonly<Record<string, readonly [onThisTill: string, elsewhere: string]>> = {
  cashier: ['/pos', '/pos'],
  technician: ['/pos', '/prescriptions'],
  pharmacist: ['/pos', '/prescriptions'],
  hospital_pharmacist: ['/prescriptions', '/prescriptions'],
  superintendent: ['/dashboard', '/dashboard'],
  branch_manager: ['/dashboard', '/dashboard'],
  procurement: ['/purchase-orders', '/purchase-orders'],
  storekeeper: ['/receiving', '/receiving'],
  area_manager: ['/chain/branches', '/chain/branches'],
  regional_manager: ['/chain/branches', '/chain/branches'],
};

/** The routes the till carries compiled in that a role home can name. */
export const COMPILED_IN_HOMES: readonly string[] = ['/pos', '/dashboard'];

export function onThisTill(session: Session, device: DeviceView): boolean {
  return (
    device.sharedTill && session.branch !== null && (device.branchId === '' || device.branchId === session.branch.id)
  );
}

export function roleHome(session: Session, device: DeviceView, facts?: BusinessFacts | null): string {
  const role = session.user.role;
  if (session.branch?.kind === 'warehouse' || role === 'warehouse_supervisor' || role === 'warehouse_staff') {
    return '/warehouse';
  }
  const homes = ROLE_HOMES[role];
  if (!homes) return '/dashboard';
  const home = homes[onThisTill(session, device) ? 0 : 1];
  if (home === '/dashboard') return home;
  if (home === '/pos' && !session.permissions.includes('sell')) return '/dashboard';
  return menuHoldsRoute(session, home, facts) ? home : '/dashboard';
}

/**
 * The role home as this page can open it. Offline, a home that is not
 * compiled in (a pharmacist on another branch's till gets /prescriptions)
 * would load the launcher, whose "Open Offline Till" signs in and sends them
 * back: a loop with no way to sell. Offline such a home becomes the counter
 * when the session may sell there, like a cashier's, else the notice that
 * the page is not available offline.
 */
export function reachableRoleHome(
  session: Session,
  device: DeviceView,
  facts?: BusinessFacts | null,
  online: boolean = globalThis.navigator?.onLine ?? true,
): string {
  const home = roleHome(session, device, facts);
  if (online || COMPILED_IN_HOMES.includes(home)) return home;
  const maySell =
    session.branch !== null && session.permissions.includes('sell') && menuHoldsRoute(session, '/pos', facts);
  return maySell ? '/pos' : '/offline';
}
