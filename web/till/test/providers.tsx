// Renders a feature's component with the pages' providers (queries without
// retries, toasts, the session) for jsdom tests.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { configure, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import type { Session } from '../src/lib/offline/records';
import type { Auth } from '../src/lib/session';

// A loaded two-core machine can take seconds over a first render and its requests.
configure({ asyncUtilTimeout: 10_000 });

export async function renderWithProviders(ui: ReactNode, session?: Session): Promise<void> {
  const { ToastProvider } = await import('../src/components/ui');
  const { AuthProvider, sessionStore } = await import('../src/lib/session');
  if (session) sessionStore.set({ session, locked: false, keep: true });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <ToastProvider>
        <AuthProvider>{ui}</AuthProvider>
      </ToastProvider>
    </QueryClientProvider>,
  );
}

/** The texts of the toasts on screen, as "title · body". */
export const toastTexts = () =>
  [...(document.querySelector('.toasts')?.querySelectorAll('[role="status"]') ?? [])].map((t) => t.textContent);

export const findToast = (text: string) =>
  screen.findByText((_c, el) => el?.getAttribute('role') === 'status' && el.textContent === text);

/** A component to render inside `AuthProvider`, and a reader of the `useAuth` value it last rendered with. */
export async function authProbe(): Promise<{ Probe: () => null; auth: () => Auth }> {
  const { useAuth } = await import('../src/lib/session');
  let current: Auth | null = null;
  function Probe() {
    current = useAuth();
    return null;
  }
  return { Probe, auth: () => current! };
}
