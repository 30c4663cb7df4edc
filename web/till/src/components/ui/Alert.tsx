import type { ReactNode } from 'react';
import { Icon, type IconName } from './Icon';

export type AlertTone = 'success' | 'warning' | 'danger' | 'info';

const TONE_ICONS: Record<AlertTone, IconName> = { success: 'check', warning: 'alert', danger: 'alert', info: 'help' };

export function Alert({
  tone = 'info',
  title,
  children,
  action,
}: {
  tone?: AlertTone;
  title?: ReactNode;
  children?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className={`alert alert-${tone}`} role={tone === 'danger' ? 'alert' : 'status'}>
      <Icon name={TONE_ICONS[tone]} size={20} />
      <div className="alert-text">
        {title && <strong className="alert-title">{title}</strong>}
        {children && <div className="alert-body">{children}</div>}
      </div>
      {action && <div className="alert-action">{action}</div>}
    </div>
  );
}
