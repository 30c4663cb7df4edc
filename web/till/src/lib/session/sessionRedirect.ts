// The session guard's redirect rules for the signed-in pages.
import type { Session } from '../offline/records';
import { settingsNeedsNoBranch } from '../navigation/menus';

export interface GuardState {
  ready: boolean;
  session: Session | null;
  locked: boolean;
}

const under = (path: string, base: string) => path === base || path.startsWith(`${base}/`);

function needsNoBranch(path: string): boolean {
  return (
    path.startsWith('/chain/') ||
    under(path, '/warehouse') ||
    path.startsWith('/settings/import/') ||
    under(path, '/approvals')
  );
}

/** 'wait' while not ready; else the path to go to, or null to stay. */
export function sessionRedirect({ ready, session, locked }: GuardState, path: string): 'wait' | string | null {
  if (!ready) return 'wait';
  if (!session) return '/sign-in';
  if (locked) return '/locked';
  const onPlatform = under(path, '/platform');
  if (session.platform) return onPlatform ? null : '/platform';
  if (onPlatform) return '/dashboard';
  const allBranches = session.permissions.includes('view_all_branches');
  if (path === '/head-office') {
    if (allBranches) return null;
    return session.branch ? '/dashboard' : '/branch';
  }
  if (session.branch || settingsNeedsNoBranch(path) || (path === '/dashboard' && allBranches) || needsNoBranch(path)) {
    return null;
  }
  const role = session.user.role;
  return role === 'area_manager' || role === 'regional_manager' ? '/chain/structure' : '/branch';
}
