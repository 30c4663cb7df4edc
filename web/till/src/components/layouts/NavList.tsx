// The sectioned menu: one section open at a time, the current item marked.
import { useState } from 'react';
import { Icon, type IconName } from '../ui';
import { currentItem, menuSections, type MenuGroup, type NavItem } from '../../lib/navigation/menus';
import { useOfflineRouter } from '../../lib/online';

export function NavList({ items, path }: { items: readonly NavItem[]; path: string }) {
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
        return (
          <div key={section.group ?? 'top'} className="nav-section">
            {section.heading && (
              <button
                type="button"
                className="nav-heading"
                aria-expanded={expanded}
                aria-controls={id}
                onClick={() => setOpen({ group: expanded ? null : section.group, forPath: path })}
              >
                {section.group}
                <Icon name="chevronDown" size={16} className={expanded ? 'nav-chevron-open' : undefined} />
              </button>
            )}
            {expanded && (
              <ul id={id} className="nav-items">
                {section.items.map((item) => (
                  <li key={item.label}>
                    <a
                      className="nav-item"
                      href={item.route}
                      aria-current={item === current ? 'page' : undefined}
                      onClick={(e) => {
                        e.preventDefault();
                        router.push(item.route);
                      }}
                    >
                      <Icon name={item.icon as IconName} size={20} />
                      {item.label}
                    </a>
                  </li>
                ))}
              </ul>
            )}
          </div>
        );
      })}
    </nav>
  );
}
