// Toasts: each shows for 4000 ms in the polite live region. A toast raised
// just before a change of page that loads a new document (every change offline)
// is carried in session storage and shown on the page that opens.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { CarriedToastSchema, CarriedToastsSchema, TOAST_TONES, type CarriedToast } from '../../lib/records/stored';
import { readStored, readStoredList } from '../../lib/records/storedRead';
import { Icon } from './Icon';

export const TOAST_MS = 4000;
export const CARRIED_KEY = 'qln-toasts';
// a carried toast older than this belongs to a page load that has long passed
const CARRY_MS = 10_000;

export type ToastTone = (typeof TOAST_TONES)[number];
export interface ToastInput {
  tone: ToastTone;
  title: string;
  body?: string;
  /** Also shown on the next page when the page changes while it shows. */
  carry?: boolean;
  action?: { label: string; onClick(): void };
}
export interface ShownToast extends ToastInput {
  id: number;
}

const ToastContext = createContext<((toast: ToastInput) => void) | null>(null);

export function ToastRegion({ toasts }: { toasts: readonly ShownToast[] }) {
  return (
    <div className="toasts" aria-live="polite">
      {toasts.map((t) => (
        <div key={t.id} className={`toast toast-${t.tone}`} role="status">
          <Icon name={t.tone === 'danger' ? 'alert' : 'check'} size={18} className="toast-mark" />
          <span>
            <strong>{t.title}</strong>
            {t.body ? ` · ${t.body}` : null}
          </span>
          {t.action && (
            <button type="button" className="toast-action" onClick={t.action.onClick}>
              {t.action.label}
            </button>
          )}
        </div>
      ))}
    </div>
  );
}

type Carried = CarriedToast;
const WHERE = `sessionStorage ${CARRIED_KEY}`;

// What does not fit is left out: a toast is never worth a page error.
function readCarried(): Carried[] {
  try {
    const raw = globalThis.sessionStorage?.getItem(CARRIED_KEY);
    if (raw == null) return [];
    const list = readStored(CarriedToastsSchema, JSON.parse(raw), WHERE) ?? [];
    return readStoredList(CarriedToastSchema, list, () => WHERE);
  } catch {
    return [];
  }
}

function writeCarried(list: Carried[]): void {
  try {
    if (list.length === 0) globalThis.sessionStorage?.removeItem(CARRIED_KEY);
    else globalThis.sessionStorage?.setItem(CARRIED_KEY, JSON.stringify(list));
  } catch {
    // the toast then shows on this page only
  }
}

const shownHere = new Set<number>();

/** The carried toasts this page has not shown yet, fresh enough to show. */
function takeCarried(): Carried[] {
  const now = Date.now();
  const carried = readCarried();
  const fresh = carried.filter((t) => t.at > now - CARRY_MS && t.at <= now);
  if (fresh.length < carried.length) writeCarried(fresh);
  // once per page, however often the provider mounts
  const unseen = fresh.filter((t) => !shownHere.has(t.id));
  for (const t of unseen) shownHere.add(t.id);
  return unseen;
}

const carriedToast = ({ id, tone, title, body }: Carried): ShownToast => ({
  id,
  tone,
  title,
  ...(body !== undefined && { body }),
  carry: true,
});

export function ToastProvider({ children }: { children: ReactNode }) {
  const [arrived] = useState(() => takeCarried().map(carriedToast));
  const [toasts, setToasts] = useState<ShownToast[]>(arrived);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
    };
  }, []);
  const keep = useCallback((toast: ShownToast) => {
    const { id, carry, tone, title, body } = toast;
    if (carry) {
      const others = readCarried().filter((t) => t.id !== id);
      writeCarried([...others, { id, tone, title, ...(body !== undefined && { body }), at: Date.now() }]);
    }
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((list) => list.filter((t) => t.id !== id));
      if (carry) writeCarried(readCarried().filter((t) => t.id !== id));
    }, TOAST_MS);
    timers.current.add(timer);
  }, []);
  const show = useCallback(
    (toast: ToastInput) => {
      const shown = { ...toast, id: Date.now() + Math.random() };
      setToasts((list) => [...list, shown]);
      keep(shown);
    },
    [keep],
  );
  useEffect(() => {
    for (const toast of arrived) keep(toast);
  }, [arrived, keep]);
  return (
    <ToastContext.Provider value={show}>
      {children}
      <ToastRegion toasts={toasts} />
    </ToastContext.Provider>
  );
}

export function useToast(): (toast: ToastInput) => void {
  const show = useContext(ToastContext);
  if (!show) throw new Error('useToast outside ToastProvider');
  return show;
}
