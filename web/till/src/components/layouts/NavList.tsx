// The sectioned menu: one section open at a time, the current item marked,
// pending counts as badges (summed on a closed section), items the plan leaves
// out leading to the plan page.
import { useState } from 'react';
import { Icon, type IconName } from '../ui';
import {
  currentItem,
  menuSections,
  notIncludedHref,
  pendingOf,
  type MenuGroup,
  type NavItem,
} from '../../lib/navigation/menus';
import { useOfflineRouter } from '../../lib/online';

const NO_COUNTS: Readonly<Record<string, number>> = {};
const NONE_LOCKED: ReadonlySet<string> = new Set();

export function NavList({
  items,
  path,
  counts = NO_COUNTS,
  locked = NONE_LOCKED,
}: {
  items: readonly NavItem[];
  path: string;
  /** pending counts by route */
  counts?: Readonly<Record<string, number>>;
  /** the features the business's plan leaves out */
  locked?: ReadonlySet<string>;
}) {
  const router = useOfflineRouter();
  const sections = menuSections(items);
  const current = currentItem(items, path);
  const currentGroup = current?.group ?? null;
  const [open, setOpen] = useState<{ group: MenuGroup | null; forPath: string }>({
    group: currentGroup,
    forPath: path,
  });
  // The open section follows the current route when it changes.
  const openGroup = open.forPath === path ? open.group : currentGroup;
  if (open.forPath !== path) setOpen({ group: currentGroup, forPath: path });

  return (
    <nav className="nav-list" aria-label="Main menu">
      {sections.map((section) => {
        const expanded = !section.heading || openGroup === section.group;
        const id = `nav-${section.group ?? 'top'}`;
        const isLocked = (item: NavItem) => !!item.feature && locked.has(item.feature);
        const sum = section.items.reduce((n, item) => n + (isLocked(item) ? 0 : pendingOf(item, counts)), 0);
        return (
          <div key={section.group ?? 'top'} className="nav-section">
            {section.heading && (
              <button
                type="button"
                className="nav-heading"
                aria-expanded={expanded}
                aria-controls={id}
                aria-label={!expanded && sum > 0 ? `${section.group}, ${sum} pending` : undefined}
                onClick={() => setOpen({ group: expanded ? null : section.group, forPath: path })}
              >
                {section.group}
                {!expanded && sum > 0 && (
                  <span className="nav-badge" aria-hidden="true">
                    {sum}
                  </span>
                )}
                <Icon name="chevronDown" size={16} className={expanded ? 'nav-chevron-open' : undefined} />
              </button>
            )}
            {expanded && (
              <ul id={id} className="nav-items">
                {section.items.map((item) => {
                  const out = isLocked(item);
                  const pending = out ? 0 : pendingOf(item, counts);
                  const href = out ? notIncludedHref(item) : item.route;
                  const label = out
                    ? `${item.label}, not in your plan`
                    : pending > 0
                      ? `${item.label}, ${pending} pending`
                      : undefined;
                  return (
                    <li key={item.label}>
                      <a
                        className={out ? 'nav-item nav-item-locked' : 'nav-item'}
                        href={href}
                        aria-label={label}
                        aria-current={item === current ? 'page' : undefined}
                        onClick={(e) => {
                          e.preventDefault();
                          router.push(href);
                        }}
                      >
                        <Icon name={item.icon as IconName} size={20} />
                        {item.label}
                        {pending > 0 && (
                          <span className="nav-badge" aria-hidden="true">
                            {pending}
                          </span>
                        )}
                        {out && <Icon name="lock" size={16} className="nav-lock" />}
                      </a>
                    </li>
                  );
                })}
              </ul>
            )}
          </div>
        );
      })}
    </nav>
  );
}
