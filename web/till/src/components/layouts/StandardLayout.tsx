// The standard layout: side menu, top bar with breadcrumbs, banners, page and
// the bottom quick links.
import { useState, type ReactNode } from 'react';
import { Button, Icon, Popover } from '../ui';
import { currentItem, type NavItem } from '../../lib/navigation/menus';
import type { Session } from '../../lib/offline/records';
import { useOfflineRouter } from '../../lib/online';
import { useCrumbTrail } from './crumbs';
import { branchInitials, ConnectionChip } from './framePieces';
import { NavList } from './NavList';

export function StandardLayout({
  session,
  items,
  counts,
  locked,
  path,
  banners,
  switchUser,
  signOut,
  signingOut = false,
  children,
}: {
  session: Session;
  items: readonly NavItem[];
  counts?: Readonly<Record<string, number>>;
  locked?: ReadonlySet<string>;
  path: string;
  banners: ReactNode;
  switchUser: (() => void) | null;
  signOut: () => Promise<void>;
  signingOut?: boolean;
  children: ReactNode;
}) {
  const router = useOfflineRouter();
  const trail = useCrumbTrail();
  const [menuShown, setMenuShown] = useState(true);
  const current = currentItem(items, path);
  const crumbs = [...(current ? [current.label] : []), ...trail];
  const go = (route: string) => (e: React.MouseEvent) => {
    e.preventDefault();
    router.push(route);
  };
  const branchName = session.branch?.name ?? '';
  const quick: [string, string, string][] = [
    ['Home', '/dashboard', 'dashboard'],
    ...(items.some((i) => i.route === '/inventory')
      ? [['Stock', '/inventory', 'inventory'] as [string, string, string]]
      : []),
    ['To do', '/inbox', 'inbox'],
  ];

  return (
    <div className={menuShown ? 'standard-frame' : 'standard-frame standard-frame-collapsed'}>
      {menuShown && (
        <aside className="side-menu">
          <img className="side-logo" src="/logo-mark.svg" alt="Quillon Pharmacy" width={101} height={18} />
          <a className="branch-card" href="/branch" onClick={go('/branch')}>
            <span className="branch-tile" aria-hidden="true">
              {branchInitials(branchName)}
            </span>
            <span className="branch-card-name">{branchName || 'Choose a branch'}</span>
          </a>
          <NavList items={items} path={path} counts={counts} locked={locked} />
          <div className="profile-menu">
            <Popover
              label={
                <>
                  <span className="person-initials" aria-hidden="true">
                    {session.user.initials}
                  </span>
                  {session.user.name}
                </>
              }
              buttonClassName="profile-button"
            >
              <div className="profile-items">
                {switchUser && (
                  <button type="button" className="btn btn-ghost btn-md btn-full" onClick={switchUser}>
                    Switch User
                  </button>
                )}
                <Button variant="ghost" full loading={signingOut} onClick={() => void signOut()}>
                  Sign Out
                </Button>
              </div>
            </Popover>
          </div>
        </aside>
      )}
      <div className="standard-body">
        <header className="top-bar">
          <button
            type="button"
            className="icon-btn"
            aria-label={menuShown ? 'Hide the menu' : 'Show the menu'}
            onClick={() => setMenuShown((s) => !s)}
          >
            <Icon name="dashboard" size={20} />
          </button>
          <nav className="crumbs" aria-label="Breadcrumb">
            {crumbs.map((c, i) => (
              <span key={i} className="crumb">
                {c}
              </span>
            ))}
          </nav>
          <span className="counter-spacer" />
          <ConnectionChip />
        </header>
        <div className="banners">{banners}</div>
        <main className="standard-main">{children}</main>
        <nav className="bottom-bar" aria-label="Quick links">
          {quick.map(([label, route, icon]) => (
            <a key={route} href={route} onClick={go(route)}>
              <Icon name={icon as 'dashboard'} size={20} />
              {label}
            </a>
          ))}
          <button type="button" onClick={() => setMenuShown(true)}>
            <Icon name="more" size={20} />
            More
          </button>
        </nav>
      </div>
    </div>
  );
}
