// The guard of the signed-in pages: the waiting block until the session is
// known, then a redirect or the page.
import { useEffect, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { useOfflineRouter } from '../lib/online';
import { sessionRedirect, useAuth } from '../lib/session';

export function ShellWait() {
  return <div className="shell-wait" aria-busy="true" />;
}

export function RequireSession({ children, frame }: { children: ReactNode; frame?: (page: ReactNode) => ReactNode }) {
  const auth = useAuth();
  const { pathname } = useLocation();
  const router = useOfflineRouter();
  const redirect = sessionRedirect(auth, pathname);
  useEffect(() => {
    if (redirect !== null && redirect !== 'wait') router.replace(redirect);
  }, [redirect, router]);
  if (redirect !== null || !auth.session) return <ShellWait />;
  return <>{frame ? frame(children) : children}</>;
}
