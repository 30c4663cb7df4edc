// The signed-in frame: the counter layout for /pos and below, the standard
// layout elsewhere; and what the frame runs for the session.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { Button } from '../ui';
import { isSharedTillFor, useDevice } from '../../lib/device/device';
import { lockedFeatures, menuFor, overviewLeadsToHeadOffice, withOverviewRoute } from '../../lib/navigation/menus';
import { useMenuExtras } from '../../lib/navigation/useMenuExtras';
import { refreshOfflineCache } from '../../lib/offline/offlineCache';
import type { Session } from '../../lib/offline/records';
import { useOfflineRouter, useOnline } from '../../lib/online';
import { clearReturnTo, useAuth, useLockTill } from '../../lib/session';
import { CounterBar, useMenuDrawer } from './CounterLayout';
import { CrumbsProvider } from './crumbs';
import { DutyContext, dutyFor } from './duty';
import { OfflineBanner, PersonPill } from './framePieces';
import { useFrameSeams } from './frameSeams';
import { NavList } from './NavList';
import { StandardLayout } from './StandardLayout';

export function isCounterPath(session: Session, path: string): boolean {
  return !session.platform && session.branch !== null && (path === '/pos' || path.startsWith('/pos/'));
}

/** While online, the till copies what it needs offline, for its own branch's staff. */
function useOfflineCacheRefresh(session: Session, active: boolean): void {
  const online = useOnline();
  const latest = useRef(session);
  useEffect(() => {
    latest.current = session;
  });
  const userId = session.user.id;
  useEffect(() => {
    if (active && online) void refreshOfflineCache(latest.current);
  }, [active, online, userId]);
}

/** Signs out and opens the sign-in page; `busy` while the server is told. */
export function useSignOut(): { signOut: () => Promise<void>; busy: boolean } {
  const { signOut } = useAuth();
  const router = useOfflineRouter();
  const [busy, setBusy] = useState(false);
  return {
    busy,
    signOut: async () => {
      setBusy(true);
      clearReturnTo();
      await signOut();
      router.replace('/sign-in');
    },
  };
}

export function AppShell({ session, children }: { session: Session; children: ReactNode }) {
  const { pathname } = useLocation();
  const device = useDevice();
  const seams = useFrameSeams();
  const { signOut, busy: signingOut } = useSignOut();
  const branchId = session.branch?.id ?? null;
  const sharedForUser = !session.platform && isSharedTillFor(device, session.user.branchIds);
  const tillsBranch = sharedForUser && branchId !== null && device.branchId === branchId;
  const lockTill = useLockTill(branchId);
  seams.useIdleLock(sharedForUser, lockTill);
  seams.useAutoSync(tillsBranch);
  useOfflineCacheRefresh(session, tillsBranch);

  const online = useOnline();
  const extras = useMenuExtras(session, online);
  // The head-office scope switcher is the hosted application's: here the user
  // looks at the session's branch, or at all of them without one.
  const items = useMemo(
    () => withOverviewRoute(menuFor(session, extras.facts), overviewLeadsToHeadOffice(session, extras.facts, false)),
    [session, extras.facts],
  );
  const locked = useMemo(() => lockedFeatures(items, extras.plan), [items, extras.plan]);
  const duty = useMemo(() => dutyFor(session), [session]);
  const drawer = useMenuDrawer(pathname);
  const switchPerson = sharedForUser ? lockTill : null;
  const DutyNotice = seams.DutyNotice;
  const banners = (
    <>
      <OfflineBanner />
      {duty.show && DutyNotice && <DutyNotice duty={duty} switchPerson={tillsBranch ? lockTill : null} />}
    </>
  );
  const menu = (
    <>
      <NavList items={items} path={pathname} counts={extras.counts} locked={locked} />
      <div className="drawer-foot">
        <Button variant="ghost" icon="logout" full loading={signingOut} onClick={() => void signOut()}>
          Sign Out
        </Button>
      </div>
    </>
  );

  return (
    <DutyContext.Provider value={duty}>
      <CrumbsProvider>
        {isCounterPath(session, pathname) ? (
          <CounterBar
            tillName={device.tillName}
            branchName={session.branch?.name ?? ''}
            person={<PersonPill session={session} switchPerson={switchPerson} />}
            menu={menu}
            banners={banners}
            menuOpen={drawer.open}
            onOpenMenu={drawer.show}
            onCloseMenu={drawer.hide}
          >
            {children}
          </CounterBar>
        ) : (
          <StandardLayout
            session={session}
            items={items}
            counts={extras.counts}
            locked={locked}
            path={pathname}
            banners={banners}
            switchUser={switchPerson}
            signOut={signOut}
            signingOut={signingOut}
          >
            {children}
          </StandardLayout>
        )}
      </CrumbsProvider>
    </DutyContext.Provider>
  );
}
