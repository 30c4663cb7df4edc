// @vitest-environment jsdom
import { act, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deviceRecordText, makeDevice, makeSession } from '../../../test/sessions';
import { AuthProvider } from '../../lib/session';
import { IDLE_LOCK_MS, useIdleLock, useLockTill } from './lockTill';

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

let where = '';
let lockNow = () => {};
let unmount = () => {};
afterEach(() => unmount());

function Probe() {
  const lockTill = useLockTill();
  useIdleLock(lockTill);
  const { pathname, search } = useLocation();
  useEffect(() => {
    where = pathname + search;
    lockNow = lockTill;
  });
  return null;
}

function mount(path: string, device: string | null) {
  localStorage.setItem('qln-session', JSON.stringify({ session: makeSession(), locked: false }));
  if (device) localStorage.setItem('quillon.device', device);
  const root = createRoot(document.createElement('div'));
  act(() =>
    root.render(
      <MemoryRouter initialEntries={[path]}>
        <AuthProvider>
          <Probe />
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
  it('locks a shared till of the user’s branch after two idle minutes; a key at 1:59 restarts them', () => {
    vi.useFakeTimers();
    mount('/pos/pay?method=card', deviceRecordText());
    wait(119_000);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' })));
    wait(IDLE_LOCK_MS - 1);
    expect([locked(), where]).toEqual([false, '/pos/pay?method=card']);
    wait(1);
    expect([locked(), where]).toEqual([true, '/locked']);
    expect(returnTo()).toMatchObject({ path: '/pos/pay?method=card', userId: 'u-ada', branchId: 'b-ikeja' });
  });

  it.each([
    ['a PC that is not a shared till', null],
    ['a shared till of another branch', deviceRecordText(makeDevice({ branchId: 'b-other' }))],
  ])('never locks %s', (_label, device) => {
    vi.useFakeTimers();
    mount('/pos', device);
    wait(5 * IDLE_LOCK_MS);
    expect([locked(), where]).toEqual([false, '/pos']);
  });
});

describe('lockTill', () => {
  it('saves no return-to record on a page never remembered', () => {
    mount('/sign-in/offline', deviceRecordText());
    act(() => lockNow());
    expect([locked(), where, returnTo()]).toEqual([true, '/locked', null]);
  });
});
