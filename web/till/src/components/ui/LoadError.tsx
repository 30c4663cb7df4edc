// The box a list shows when it could not load.
import { Button } from './Button';
import { Icon } from './Icon';

export const LOAD_ERROR_TEXTS = {
  offlineTitle: 'Offline',
  offlineBody:
    'This list needs the connection to load the first time. Sales and dispensing keep working offline and sync when back online.',
  failedTitle: 'Not loaded',
  failedBody: 'Load failed.',
} as const;

function describe(error: unknown): { offline: boolean; message: string } {
  const e = (error ?? {}) as { code?: unknown; message?: unknown };
  const message = typeof e.message === 'string' ? e.message : '';
  return { offline: e.code === 'offline', message };
}

export function LoadError({ error, onRetry }: { error: unknown; onRetry?: () => void }) {
  const { offline, message } = describe(error);
  return (
    <div className="load-error" role="status">
      <Icon name={offline ? 'wifiOff' : 'alert'} size={24} />
      <div>
        <strong className="load-error-title">
          {offline ? LOAD_ERROR_TEXTS.offlineTitle : LOAD_ERROR_TEXTS.failedTitle}
        </strong>
        <p className="load-error-body">
          {offline ? LOAD_ERROR_TEXTS.offlineBody : message || LOAD_ERROR_TEXTS.failedBody}
        </p>
      </div>
      {onRetry && (
        <Button variant="secondary" size="sm" icon="refresh" onClick={onRetry}>
          Try Again
        </Button>
      )}
    </div>
  );
}
