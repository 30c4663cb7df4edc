// The session provider against the stand-in API: what it stores, and when.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';
import { authProbe } from '../../../test/providers';
import { makeSession } from '../../../test/sessions';
import { standInApiForSuite } from '../../../test/standInApi';
import type { Auth } from './AuthProvider';

const server = standInApiForSuite();
afterEach(() => {
  cleanup();
  sessionStorage.clear();
});
const ada = makeSession();
const manager = makeSession({ user: { id: 'u-boss', name: 'Bisi Manager', role: 'branch_manager' } });
const sessionRequests = () => server.seen.filter((s) => s.path === '/session').length;

/** Stores a session as the page would find it at load, and remembers every user stored after. */
async function stored(value: { offlinePin?: boolean }): Promise<string[]> {
  const { sessionStore } = await import('./storedSession');
  sessionStore.set({ session: ada, locked: false, keep: true, ...value });
  const users: string[] = [];
  sessionStore.subscribe(() => users.push(sessionStore.get()?.session.user.id ?? 'none'));
  return users;
}

/** Renders the provider; answers the current `useAuth` value, read afresh on each call. */
async function provider(): Promise<() => Auth> {
  const { AuthProvider } = await import('./AuthProvider');
  const { Probe, auth } = await authProbe();
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
  return auth;
}

describe('signing in with a password', () => {
  it('stores the session and clears only that person’s wrong PINs', async () => {
    const { recordPinFailure, readPinAttempts } = await import('./pinAttempts');
    for (const id of ['u-ada', 'u-ada', 'u-ada', 'u-boss', 'u-boss']) await recordPinFailure(id);
    server.on('POST', '/auth/sign-in', { json: { status: 'ok', session: ada } });
    const auth = await provider();
    await act(() => auth().signIn('ada@example.ng', 'secret', true));
    expect(auth().session?.user.id).toBe('u-ada');
    await vi.waitFor(async () => expect((await readPinAttempts()).failures).toBe(2));
  });
});

describe('signing out', () => {
  it('tells the server, drops every user’s saved head-office results and clears the session', async () => {
    server.on('POST', '/auth/sign-out', { status: 204 });
    const shell = installFakeShell({ cache: { 'head-office:u-ada': {}, 'head-office:u-boss': {}, 'prices:b1': {} } });
    await stored({});
    const auth = await provider();
    await act(() => auth().signOut('idle'));
    expect(server.seen.map((s) => [s.path, s.body])).toEqual([['/auth/sign-out', { reason: 'idle' }]]);
    expect(shell.entries('cache').map(([k]) => k)).toEqual(['prices:b1']);
    expect(auth().session).toBeNull();
  });
});

describe('keeping the session fresh', () => {
  it('takes the same person’s answer and drops one for another person', async () => {
    const answers = [manager, makeSession({ limits: { discountPct: 5, discountKobo: 0 } })];
    server.on('GET', '/session', () => ({ json: answers.shift() }));
    const users = await stored({});
    const auth = await provider();
    act(() => void globalThis.dispatchEvent(new Event('focus')));
    await vi.waitFor(() => expect(sessionRequests()).toBe(1));
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    await vi.waitFor(() => expect(auth().session?.limits.discountPct).toBe(5));
    expect(users).toEqual(['u-ada']);
    expect(auth().session?.user.id).toBe('u-ada');
  });

  it('never asks the server about a PIN sign-in against the cached credential', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    server.on('GET', '/session', { json: manager });
    // a refresh sends its request at once, so the count is known right after the triggers
    const sent = vi.spyOn(globalThis, 'fetch');
    const users = await stored({ offlinePin: true });
    const auth = await provider();
    act(() => {
      globalThis.dispatchEvent(new Event('focus'));
      globalThis.dispatchEvent(new Event('qln:not-on-duty'));
      document.dispatchEvent(new Event('visibilitychange'));
      vi.advanceTimersByTime(300_000);
    });
    expect(sent).not.toHaveBeenCalled();
    sent.mockRestore();
    expect(users).toEqual([]);
    expect(auth().session?.user.id).toBe('u-ada');
  });

  it('ends the session on "unauthenticated" and keeps the reason', async () => {
    server.on('GET', '/session', { status: 401, json: { code: 'not_signed_in', message: 'Sign in' } });
    server.on('POST', '/auth/refresh', { status: 401, json: { details: { reason: 'session_ended' } } });
    await stored({});
    const auth = await provider();
    act(() => void globalThis.dispatchEvent(new Event('focus')));
    await vi.waitFor(() => expect(auth().session).toBeNull());
    expect(sessionStorage.getItem('qln-cc-signed-out')).toBe('session_ended');
  });
});

describe('the hosted sign-in steps', () => {
  it('accepts an invitation and stores its session unlocked, kept as asked', async () => {
    server.on('POST', '/auth/invites/accept', { json: { session: ada } });
    const auth = await provider();
    await act(() => auth().acceptInvite('inv-1', 'new secret', true));
    expect(server.seen[0].body).toEqual({ token: 'inv-1', password: 'new secret', keepSignedIn: true });
    expect(JSON.parse(localStorage.getItem('qln-session')!)).toEqual({ session: ada, locked: false });
    expect(auth().session?.user.id).toBe('u-ada');
  });

  it('sends the code of a pending two-step sign-in with its ticket', async () => {
    server.on('POST', '/auth/sign-in', { json: { status: 'two_step_required', ticket: 'two-1' } });
    server.on('POST', '/auth/two-step/verify', { json: { session: ada } });
    const auth = await provider();
    await expect(auth().confirmTwoStep('123456')).rejects.toThrow('No two-step sign-in is waiting');
    await act(() => auth().signIn('ada@example.ng', 'secret', false));
    expect(auth().pending?.answer.status).toBe('two_step_required');
    await act(() => auth().confirmTwoStep('123456'));
    expect(server.seen.at(-1)?.body).toEqual({ ticket: 'two-1', code: '123456' });
    expect(auth().pending).toBeNull();
    expect(JSON.parse(sessionStorage.getItem('qln-session')!)).toEqual({ session: ada, locked: false });
  });

  it('finishes a sign-in held for the device’s approval only once it is approved', async () => {
    const answers = [{ status: 'waiting' }, { status: 'ok', session: ada }];
    server.on('POST', '/auth/sign-in', { json: { status: 'device_approval_required', ticket: 'held-1' } });
    server.on('POST', '/auth/device-approval/finish', () => ({ json: answers.shift() }));
    const auth = await provider();
    await act(() => auth().signIn('ada@example.ng', 'secret', true));
    expect(await act(() => auth().finishHeld())).toEqual({ status: 'waiting' });
    expect(auth().session).toBeNull();
    expect(await act(() => auth().finishHeld())).toMatchObject({ status: 'ok' });
    expect(server.seen.at(-1)?.body).toEqual({ ticket: 'held-1' });
    expect(JSON.parse(localStorage.getItem('qln-session')!)).toEqual({ session: ada, locked: false });
    expect(localStorage.getItem('qln-device-ticket')).toBeNull();
  });

  it('stores nothing from an answer without a session', async () => {
    server.on('POST', '/auth/invites/accept', { json: { session: { user: {} } } });
    const auth = await provider();
    await expect(auth().acceptInvite('inv-1', 'secret')).rejects.toMatchObject({ code: 'server' });
    expect(auth().session).toBeNull();
  });
});
