// The signed-in session, until the app frame's session provider lands here.
import type { Session } from '../../lib/offline/records';

export const useSession = (): Session | null => null;
export const useSessionBranchId = (): string | undefined => useSession()?.branch?.id;
