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

/** The code of the hosted API's refusal of a feature the business's plan leaves out; `details.feature` names it. */
export const PLAN_ERROR_CODE = 'not_in_plan';

export const PLAN_NOTICE_TEXTS = {
  title: 'Not in your plan',
  body: 'Your plan doesn’t include this.',
  link: 'See Plans',
} as const;

function planFeature(error: unknown): string | null {
  const e = (error ?? {}) as { code?: unknown; details?: unknown };
  if (e.code !== PLAN_ERROR_CODE) return null;
  const feature = (e.details as { feature?: unknown } | null | undefined)?.feature;
  return typeof feature === 'string' ? feature : '';
}

/** The plan notice: what the list needs is not in the plan, and where to see what would add it. */
function PlanNotice({ feature, message }: { feature: string; message: string }) {
  const query = new URLSearchParams({ ...(feature && { feature }), from: globalThis.location?.pathname ?? '/' });
  return (
    <div className="load-error plan-notice" role="status">
      <Icon name="lock" size={24} />
      <div>
        <strong className="load-error-title">{PLAN_NOTICE_TEXTS.title}</strong>
        <p className="load-error-body">{message || PLAN_NOTICE_TEXTS.body}</p>
      </div>
      <a className="btn btn-secondary btn-sm" href={`/settings/plan/not-included?${query.toString()}`}>
        {PLAN_NOTICE_TEXTS.link}
      </a>
    </div>
  );
}

export function LoadError({ error, onRetry }: { error: unknown; onRetry?: () => void }) {
  const { offline, message } = describe(error);
  const feature = planFeature(error);
  if (feature !== null) return <PlanNotice feature={feature} message={message} />;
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
