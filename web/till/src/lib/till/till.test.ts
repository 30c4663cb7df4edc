import { describe, expect, it, vi } from 'vitest';
import { standInApiForSuite } from '../../../test/standInApi';
import { tillState } from '../../../test/priceLists';
import type { Session } from '../offline/records';

const server = standInApiForSuite();
const state = tillState();
// Nothing listens on port 1 of the loopback: every request fails for want of a connection.
const goOffline = () => vi.stubEnv('VITE_QLN_API_URL', 'http://127.0.0.1:1');

describe('loadTillState', () => {
  it('asks the server and caches the answer', async () => {
    server.on('GET', '/tills/current/shift', { json: state });
    const { loadTillState } = await import('./tillState');
    const { offlineCache } = await import('../offline/offlineCache');
    expect(await loadTillState()).toEqual(state);
    expect(await offlineCache.tillState.get()).toEqual(state);
  });

  it('offline, answers the cached till state', async () => {
    goOffline();
    const { offlineCache } = await import('../offline/offlineCache');
    await offlineCache.tillState.set(state);
    const { loadTillState } = await import('./tillState');
    expect(await loadTillState()).toEqual(state);
  });

  it('offline with nothing cached, fails with "offline"', async () => {
    goOffline();
    const { loadTillState } = await import('./tillState');
    await expect(loadTillState()).rejects.toMatchObject({ name: 'ApiError', code: 'offline' });
  });

  it('a refusal of the server stands even with a cached state', async () => {
    server.on('GET', '/tills/current/shift', {
      status: 403,
      json: { code: 'device_not_registered', message: 'Not a till' },
    });
    const { offlineCache } = await import('../offline/offlineCache');
    await offlineCache.tillState.set(state);
    const { loadTillState } = await import('./tillState');
    await expect(loadTillState()).rejects.toMatchObject({ code: 'device_not_registered' });
  });
});

describe('pharmacistOnDuty', () => {
  const session = (onDuty: boolean, branchOnDuty: boolean | null) =>
    ({
      onDuty,
      branch:
        branchOnDuty === null
          ? null
          : { id: 'b1', name: 'Ikeja', live: true, kind: 'shop', pharmacistOnDuty: branchOnDuty },
    }) as Session;
  it.each([
    ['no session', null, false],
    ['the user is on duty', session(true, false), true],
    ['another pharmacist is on duty at the branch', session(false, true), true],
    ['nobody on duty', session(false, false), false],
    ['no branch and not on duty', session(false, null), false],
  ])('%s: %s', async (_name, given, onDuty) => {
    const { pharmacistOnDuty } = await import('./duty');
    expect(pharmacistOnDuty(given)).toBe(onDuty);
  });
});

describe('tillPlacement', () => {
  const device = { token: 'd1.b2.t4.sig', branchId: 'b2', branchName: 'Lekki Branch', tillName: 'Till 4' };
  const mine = [
    { id: 'b1', name: 'Ikeja Branch' },
    { id: 'b2', name: 'Lekki Branch' },
  ];
  it.each([
    ['no device token', { ...device, token: '' }, 'b1', mine, { kind: 'none' }, undefined],
    ['the device is a till here', device, 'b2', mine, { kind: 'here', tillName: 'Till 4' }, undefined],
    [
      'a till at another of my branches',
      device,
      'b1',
      mine,
      { kind: 'mine', tillName: 'Till 4', branchName: 'Lekki Branch' },
      'This device is Till 4 at Lekki Branch, not at Ikeja Branch. A device is a till at one branch only.',
    ],
    [
      'a till at a branch I do not work at',
      device,
      'b1',
      [mine[0]],
      { kind: 'elsewhere' },
      'This device is registered as a till at a branch you don’t work at, so it can’t be a till at Ikeja Branch.',
    ],
    [
      'a till without a name',
      { ...device, tillName: '' },
      'b1',
      mine,
      { kind: 'mine', tillName: 'a till', branchName: 'Lekki Branch' },
      'This device is a till at Lekki Branch, not at Ikeja Branch. A device is a till at one branch only.',
    ],
  ])('%s', async (_name, given, branchId, branches, place, text) => {
    const { placeDevice, placementText } = await import('./tillPlacement');
    expect(placeDevice(given, branchId, branches)).toEqual(place);
    expect(placementText(placeDevice(given, branchId, branches), 'Ikeja Branch')).toBe(text);
  });

  it('says "this branch" without a branch name', async () => {
    const { placementText } = await import('./tillPlacement');
    expect(placementText({ kind: 'elsewhere' })).toBe(
      'This device is registered as a till at a branch you don’t work at, so it can’t be a till at this branch.',
    );
  });
});
