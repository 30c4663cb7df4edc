// The guard of the signed-in pages: the waiting block until the session is
// known, then a redirect or the page.
import { useEffect, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { AppShell, FrameSeamsProvider } from '../components/layouts';
import { useOfflineRouter } from '../lib/online';
import { sessionRedirect, useAuth } from '../lib/session';
import { frameSeams } from './frameSeams';

export function ShellWait() {
  return <div className="shell-wait" aria-busy="true" />;
}

export function RequireSession({ children }: { children: ReactNode }) {
  const auth = useAuth();
  const { pathname } = useLocation();
  const router = useOfflineRouter();
  const redirect = sessionRedirect(auth, pathname);
  useEffect(() => {
    if (redirect !== null && redirect !== 'wait') router.replace(redirect);
  }, [redirect, router]);
  if (redirect !== null || !auth.session) return <ShellWait />;
  return (
    <FrameSeamsProvider seams={frameSeams}>
      <AppShell session={auth.session}>{children}</AppShell>
    </FrameSeamsProvider>
  );
}
