import type { ReactNode } from 'react';
import { Icon, type IconName } from './Icon';

export function EmptyState({
  icon,
  art,
  title,
  body,
  action,
  heading: Heading = 'h2',
}: {
  /** the title's level: h1 when the empty state is the whole page */
  heading?: 'h1' | 'h2';
  icon?: IconName;
  art?: ReactNode;
  title: ReactNode;
  body?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="empty-state">
      {art ??
        (icon && (
          <span className="empty-state-icon">
            <Icon name={icon} size={32} />
          </span>
        ))}
      <Heading className="empty-state-title">{title}</Heading>
      {body && <p className="empty-state-body">{body}</p>}
      {action && <div className="empty-state-action">{action}</div>}
    </div>
  );
}
