// The counter layout: the counter bar, the banners, the page and the menu drawer.
import { useRef, useState, type ReactNode } from 'react';
import { Button, IconButton, trapTab, useModalFocus } from '../ui';
import { ConnectionChip } from './framePieces';

export interface CounterBarProps {
  tillName: string;
  branchName: string;
  status?: ReactNode;
  todo?: ReactNode;
  person: ReactNode;
  menu: ReactNode;
  banners: ReactNode;
  children: ReactNode;
  menuOpen: boolean;
  onOpenMenu: () => void;
  onCloseMenu: () => void;
}

export function CounterBar({
  tillName,
  branchName,
  status,
  todo,
  person,
  menu,
  banners,
  children,
  menuOpen,
  onOpenMenu,
  onCloseMenu,
}: CounterBarProps) {
  const menuButton = useRef<HTMLButtonElement>(null);
  const drawer = useRef<HTMLDivElement>(null);
  useModalFocus(menuOpen, drawer, { returnTo: menuButton });
  return (
    <div className="counter-frame">
      <header className="counter-bar">
        <span className="counter-till">Quillon · {tillName || 'Till'}</span>
        <span className="counter-branch">{branchName}</span>
        <span className="counter-spacer" />
        {status ?? <ConnectionChip />}
        {todo}
        {person}
        <Button
          ref={menuButton}
          variant="secondary"
          icon="dashboard"
          aria-label="Open the full menu"
          aria-expanded={menuOpen}
          onClick={onOpenMenu}
        >
          Menu
        </Button>
      </header>
      <div className="banners">{banners}</div>
      <main className="counter-main">{children}</main>
      {menuOpen && (
        <div
          className="drawer-scrim"
          onMouseDown={(e) => {
            // prevented, so the press does not take the focus given back
            if (e.target === e.currentTarget) {
              e.preventDefault();
              onCloseMenu();
            }
          }}
        >
          <div
            ref={drawer}
            className="drawer"
            role="dialog"
            aria-modal="true"
            aria-label="Menu"
            onKeyDown={(e) => {
              if (e.key === 'Escape') {
                e.stopPropagation();
                onCloseMenu();
              } else if (drawer.current) trapTab(drawer.current, e);
            }}
          >
            {menu}
            <IconButton className="drawer-close" icon="close" label="Close the menu" onClick={onCloseMenu} />
          </div>
        </div>
      )}
    </div>
  );
}

export function useMenuDrawer(path: string): { open: boolean; show: () => void; hide: () => void } {
  const [state, setState] = useState({ open: false, path });
  // The drawer closes when the path changes.
  if (state.path !== path) setState({ open: false, path });
  return {
    open: state.open && state.path === path,
    show: () => setState({ open: true, path }),
    hide: () => setState({ open: false, path }),
  };
}
