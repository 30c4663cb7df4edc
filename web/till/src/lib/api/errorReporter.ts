// Sends the page's uncaught errors to the API, a few and each once.
import { onStoredFault } from '../records/storedRead';
import { API_ORIGIN } from './apiBase';

export type ClientErrorKind = 'error' | 'unhandledrejection' | 'render';

export const RELEASE = 'desktop-production-0.1.0';
const MAX_REPORTS = 20;
const IGNORED = [/ResizeObserver loop/i, /^Script error\.?$/i, /Loading chunk \d+ failed/i];

const sentKeys = new Set<string>();
let sentCount = 0;
let installed = false;

function describe(error: unknown): { message: string; stack?: string } {
  if (error instanceof Error) {
    return { message: error.message || error.name, stack: error.stack ? error.stack.slice(0, 4000) : undefined };
  }
  if (typeof error === 'string') return { message: error };
  try {
    const json = JSON.stringify(error);
    if (json !== undefined) return { message: json.slice(0, 500) };
  } catch {
    // falls through to the text form
  }
  return { message: String(error) };
}

export function reportClientError(kind: ClientErrorKind, error: unknown): void {
  try {
    const { message, stack } = describe(error);
    if (message === '' || IGNORED.some((pattern) => pattern.test(message))) return;
    const key = `${kind}:${message}`;
    if (sentKeys.has(key) || sentCount >= MAX_REPORTS || globalThis.navigator?.onLine === false) return;
    sentKeys.add(key);
    sentCount += 1;
    const report = {
      kind,
      message: message.slice(0, 500),
      ...(stack ? { stack } : {}),
      path: (globalThis.location?.pathname ?? '').slice(0, 300),
      release: RELEASE.slice(0, 60),
    };
    fetch(`${API_ORIGIN}/client-errors`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      credentials: 'omit',
      keepalive: true,
      body: JSON.stringify(report),
    }).catch(() => {});
  } catch {
    // the reporter never fails its caller
  }
}

export function installErrorReporter(): void {
  if (installed) return;
  installed = true;
  globalThis.addEventListener('error', (event: ErrorEvent) => {
    reportClientError('error', event.error ?? event.message);
  });
  globalThis.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    reportClientError('unhandledrejection', event.reason);
  });
  // a stored record that does not fit is skipped by its reader, and said here once
  onStoredFault((fault) => reportClientError('error', fault.message));
}

export const errorReporter = { installErrorReporter, reportClientError };
