import { api } from '../api/api';
import { readDeviceView } from '../device/device';
import { reachableRoleHome } from '../navigation/roleHome';
import type { Session } from '../offline/records';
import { takeReturnTo } from './returnTo';

/** The path to open after a sign-in. */
export async function afterSignInPath(session: Session): Promise<string> {
  if (session.platform) return '/platform';
  if (session.branch) {
    return takeReturnTo(session.user.id, session.branch.id) ?? reachableRoleHome(session, readDeviceView());
  }
  if (session.user.role === 'area_manager' || session.user.role === 'regional_manager') return '/chain/structure';
  if (session.permissions.includes('view_all_branches')) {
    try {
      if ((await api.listBranches()).length > 1) return '/head-office';
    } catch {
      // ignored: the branch choice follows
    }
  }
  return '/branch';
}
