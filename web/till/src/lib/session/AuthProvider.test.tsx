// The session provider against the stand-in API: what it stores, and when.
import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { makeSession } from '../../../test/sessions';
import { standInApiForSuite } from '../../../test/standInApi';
import type { Auth } from './AuthProvider';

const server = standInApiForSuite();
const ada = makeSession();

/** Renders the provider; answers the current `useAuth` value, read afresh on each call. */
async function provider(): Promise<() => Auth> {
  const { AuthProvider, useAuth } = await import('./AuthProvider');
  let current: Auth | null = null;
  function Probe() {
    current = useAuth();
    return null;
  }
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
  return () => current!;
}

describe('signing in with a password', () => {
  it('stores the session and clears the till’s count of wrong PINs', async () => {
    localStorage.setItem('qln-pin-attempts', JSON.stringify({ till: 'till-4', failures: 5, waitUntil: 1 }));
    server.on('POST', '/auth/sign-in', { json: { status: 'ok', session: ada } });
    const auth = await provider();
    await act(() => auth().signIn('ada@example.ng', 'secret', true));
    expect(auth().session?.user.id).toBe('u-ada');
    expect(localStorage.getItem('qln-pin-attempts')).toBeNull();
  });
});
