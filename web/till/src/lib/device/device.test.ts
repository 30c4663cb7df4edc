import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';

const load = () => import('./device');
const KEY = 'quillon.device';
const registration = {
  token: 'd1.branch-9.till-4.sig',
  branchId: 'b9',
  branchName: 'Ikeja Branch',
  tillName: 'Till 3',
};

describe('reading the device view', () => {
  it.each([
    ['no record', null, { token: '', tillName: 'Till 2', sharedTill: false, source: 'none' }],
    [
      'an accepted record',
      JSON.stringify(registration),
      { ...registration, tillId: 'till-4', sharedTill: true, source: 'device' },
    ],
    [
      'a forgotten till',
      JSON.stringify({ none: true }),
      { token: '', tillName: '', sharedTill: false, source: 'none' },
    ],
    [
      'another token prefix',
      JSON.stringify({ ...registration, token: 'x9.a.b' }),
      { token: '', tillName: 'Till 2', source: 'none' },
    ],
    [
      'an empty branch id',
      JSON.stringify({ ...registration, branchId: '' }),
      { token: '', tillName: 'Till 2', source: 'none' },
    ],
    ['text that is not JSON', '{oops', { token: '', tillName: 'Till 2', source: 'none' }],
    [
      'a two-part token',
      JSON.stringify({ token: 'd1.abc', branchId: 'b1' }),
      { token: 'd1.abc', tillId: '', branchName: '', tillName: '', sharedTill: true },
    ],
  ])('%s', async (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(KEY, stored);
    const { tillDevice, readDeviceView } = await load();
    expect(readDeviceView()).toMatchObject(expected);
    expect({ ...tillDevice }).toMatchObject(expected);
  });

  it('answers the same object while the record is unchanged', async () => {
    localStorage.setItem(KEY, JSON.stringify(registration));
    const { readDeviceView, registerDevice } = await load();
    const first = readDeviceView();
    expect(readDeviceView()).toBe(first);
    registerDevice({ ...registration, tillName: 'Till 5' });
    expect(readDeviceView()).not.toBe(first);
    expect(readDeviceView().tillName).toBe('Till 5');
  });

  it('keeps the record in page memory when local storage throws', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const { readDeviceView, registerDevice } = await load();
    registerDevice(registration);
    expect(readDeviceView().tillId).toBe('till-4');
    vi.restoreAllMocks();
  });

  it('tells whether the PC is a shared till of the user’s branches', async () => {
    const { isSharedTillFor, readDeviceView, registerDevice } = await load();
    expect(isSharedTillFor(readDeviceView(), ['b9'])).toBe(false);
    registerDevice(registration);
    expect(isSharedTillFor(readDeviceView(), ['b9'])).toBe(true);
    expect(isSharedTillFor(readDeviceView(), ['b1'])).toBe(false);
    localStorage.setItem(KEY, JSON.stringify({ token: 'd1.a.b', branchId: 'b1' }));
    const view = { ...readDeviceView(), branchId: '' };
    expect(isSharedTillFor(view, [])).toBe(true);
  });
});

describe('writing and restoring the record', () => {
  it('mirrors a registration into the desktop store and notifies', async () => {
    const shell = installFakeShell();
    const { registerDevice, forgetDevice, subscribeDevice } = await load();
    const seen: number[] = [];
    subscribeDevice(() => seen.push(1));
    registerDevice(registration);
    forgetDevice();
    await vi.waitFor(() => expect(shell.parts.local.get(KEY)).toBe('{"none":true}'));
    expect(localStorage.getItem(KEY)).toBe('{"none":true}');
    expect(seen).toHaveLength(2);
  });

  it('fills empty local storage from the store and re-renders the hook once', async () => {
    installFakeShell({ local: { [KEY]: JSON.stringify(registration) } });
    const { useDevice } = await load();
    const renders: string[] = [];
    function Probe() {
      renders.push(useDevice().tillName);
      return null;
    }
    const root = createRoot(document.createElement('div'));
    (globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;
    await act(async () => root.render(createElement(Probe)));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 10));
    });
    expect(renders).toEqual(['Till 2', 'Till 3']);
    expect(localStorage.getItem(KEY)).toBe(JSON.stringify(registration));
    await act(async () => root.unmount());
  });

  it('writes a differing local record to the store; local storage wins', async () => {
    const shell = installFakeShell({ local: { [KEY]: '{"none":true}' } });
    localStorage.setItem(KEY, JSON.stringify(registration));
    const { restoreDevice, readDeviceView } = await load();
    await restoreDevice();
    await vi.waitFor(() => expect(shell.parts.local.get(KEY)).toBe(JSON.stringify(registration)));
    expect(readDeviceView().tillName).toBe('Till 3');
    expect(await restoreDevice()).toBeUndefined();
    expect(shell.commands().filter((c) => c === 'store_get')).toHaveLength(1);
  });

  it('does nothing outside the desktop program', async () => {
    const { restoreDevice, readDeviceView } = await load();
    await restoreDevice();
    expect(readDeviceView().source).toBe('none');
  });
});
