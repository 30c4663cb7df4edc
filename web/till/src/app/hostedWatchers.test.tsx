// The companions of every page, inside the real providers, with the stand-in
// shell's store and the stand-in API.
import { useQuery } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../test/fakeShell';
import { authProbe } from '../../test/providers';
import { makeSession } from '../../test/sessions';
import { standInApiForSuite } from '../../test/standInApi';
import type { Auth } from '../lib/session';

const server = standInApiForSuite();
afterEach(() => {
  cleanup();
  sessionStorage.clear();
});

const DAY = 86_400_000;
const ada = makeSession();
const boss = makeSession({ user: { id: 'u-boss', role: 'superintendent' }, permissions: ['view_all_branches'] });
const cacheKeys = (shell: FakeShell) => shell.entries('cache').map(([k]) => k);

/** Renders the providers around `children` with the session stored; answers the current `useAuth`. */
async function providers(session: typeof ada, children?: React.ReactNode): Promise<() => Auth> {
  const { sessionStore } = await import('../lib/session');
  sessionStore.set({ session, locked: false, keep: true });
  const { Providers } = await import('./Providers');
  const { Probe, auth } = await authProbe();
  render(
    <Providers>
      <Probe />
      {children}
    </Providers>,
  );
  return auth;
}

describe('the inbox watcher', () => {
  it('forgets the saved inbox when another person signs in, not when the same one does', async () => {
    const shell = installFakeShell({
      cache: { 'inbox:b1:t1': { id: 't1' }, 'prices:b1': { asOf: 'x', products: [] } },
    });
    localStorage.setItem('qln:inbox-look:b1', '2026-12-16');
    const auth = await providers(ada);
    act(() => auth().update({ ...ada, onDuty: true }));
    await act(() => Promise.resolve());
    expect(cacheKeys(shell)).toContain('inbox:b1:t1');

    act(() => auth().update(makeSession({ user: { id: 'u-bola' } })));
    await vi.waitFor(() => expect(cacheKeys(shell)).toEqual(['prices:b1']));
    expect(localStorage.getItem('qln:inbox-look:b1')).toBeNull();
  });
});

describe('the head-office watcher', () => {
  function HeadOfficeView() {
    const sales = useQuery({
      queryKey: ['head-office', 'sales'],
      queryFn: () => Promise.resolve('fresh'),
      enabled: false,
    });
    const stock = useQuery({ queryKey: ['head-office', 'stock'], queryFn: () => Promise.resolve({ units: 7 }) });
    return <p>{`${String(sales.data)} ${JSON.stringify(stock.data ?? null)}`}</p>;
  }

  it('restores the user’s results of the last seven days, drops other users’ and saves new ones', async () => {
    const saved = { savedAt: Date.now() - DAY, state: [{ queryKey: ['head-office', 'sales'], data: 'saved' }] };
    const shell = installFakeShell({ cache: { 'head-office:u-boss': saved, 'head-office:u-other': saved } });
    await providers(boss, <HeadOfficeView />);
    await screen.findByText('saved {"units":7}');
    await vi.waitFor(() =>
      expect(shell.parts.cache.get('head-office:u-boss')).toMatchObject({
        state: [
          { queryKey: ['head-office', 'sales'], data: 'saved' },
          { queryKey: ['head-office', 'stock'], data: { units: 7 } },
        ],
      }),
    );
    expect(cacheKeys(shell)).toEqual(['head-office:u-boss']);
  });

  it.each([
    ['saved eight days ago', boss, 8 * DAY],
    ['for a user who does not see every branch', { ...boss, permissions: [] }, DAY],
  ])('restores nothing %s', async (_label, session, age) => {
    const saved = { savedAt: Date.now() - age, state: [{ queryKey: ['head-office', 'sales'], data: 'saved' }] };
    installFakeShell({ cache: { 'head-office:u-boss': saved } });
    await providers(session, <HeadOfficeView />);
    await screen.findByText('undefined {"units":7}');
  });
});

describe('the sign-out watcher for the maker’s staff', () => {
  it('signs a staff session out when it ends, and leaves till staff alone', async () => {
    server.on('POST', '/auth/sign-out', { status: 204 });
    // the watcher looks at the end at once: a till session long past its end stays
    const till = await providers({ ...ada, endsAt: new Date(Date.now() - DAY).toISOString() });
    expect(till().session).not.toBeNull();
    expect(sessionStorage.getItem('qln-cc-signed-out')).toBeNull();
    cleanup();

    const endsAt = new Date(Date.now() + 300).toISOString();
    const staff = await providers({ ...boss, platform: { role: 'support' }, endsAt });
    expect(staff().session).not.toBeNull();
    await vi.waitFor(() => expect(staff().session).toBeNull(), { timeout: 10_000 });
    expect(sessionStorage.getItem('qln-cc-signed-out')).toBe('session_ended');
    expect(server.seen.map((s) => [s.path, s.body])).toEqual([['/auth/sign-out', { reason: 'session_ended' }]]);
  });
});
