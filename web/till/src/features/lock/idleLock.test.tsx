// @vitest-environment jsdom
import { act, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeSession } from '../../../test/sessions';
import { AuthProvider, useLockTill } from '../../lib/session';
import { IDLE_LOCK_MS, useIdleLock } from './idleLock';

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

let where = '';
let unmount = () => {};
afterEach(() => unmount());

function Probe({ active }: { active: boolean }) {
  useIdleLock(active, useLockTill('b-ikeja'));
  const { pathname, search } = useLocation();
  useEffect(() => {
    where = pathname + search;
  });
  return null;
}

function mount(path: string, active: boolean) {
  localStorage.setItem('qln-session', JSON.stringify({ session: makeSession(), locked: false }));
  window.history.replaceState(null, '', path);
  const root = createRoot(document.createElement('div'));
  act(() =>
    root.render(
      <MemoryRouter initialEntries={[path]}>
        <AuthProvider>
          <Probe active={active} />
        </AuthProvider>
      </MemoryRouter>,
    ),
  );
  unmount = () => act(() => root.unmount());
}

const locked = () => JSON.parse(localStorage.getItem('qln-session')!).locked;
const returnTo = () => JSON.parse(localStorage.getItem('orbel.returnTo') ?? 'null');
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe('the idle lock', () => {
  it.each(['keydown', 'pointerdown', 'scroll', 'touchstart'])(
    'locks after two idle minutes; a %s at 1:59 restarts the full two',
    (name) => {
      vi.useFakeTimers();
      mount('/pos/pay?method=card', true);
      wait(119_000);
      act(() => void window.dispatchEvent(new Event(name)));
      wait(IDLE_LOCK_MS - 1);
      expect([locked(), where]).toEqual([false, '/pos/pay?method=card']);
      wait(1);
      expect([locked(), where]).toEqual([true, '/locked']);
      expect(returnTo()).toMatchObject({ path: '/pos/pay?method=card', userId: 'u-ada', branchId: 'b-ikeja' });
    },
  );

  it('never locks while the frame says the till does not qualify', () => {
    vi.useFakeTimers();
    mount('/pos', false);
    wait(5 * IDLE_LOCK_MS);
    expect([locked(), where]).toEqual([false, '/pos']);
  });
});
