import { describe, expect, it } from 'vitest';
import { makeSession } from '../../../test/sessions';
import { sessionRedirect } from './sessionRedirect';

const noBranch = (role = 'cashier', permissions: string[] = []) =>
  makeSession({ branch: null, user: { role }, permissions });

describe('sessionRedirect', () => {
  it.each([
    ['not ready', { ready: false, session: null, locked: false }, '/pos', 'wait'],
    ['no session', { ready: true, session: null, locked: false }, '/pos', '/sign-in'],
    ['locked', { ready: true, session: makeSession(), locked: true }, '/pos/pay', '/locked'],
    [
      'maker staff off /platform',
      { ready: true, session: makeSession({ platform: {} }), locked: false },
      '/pos',
      '/platform',
    ],
    [
      'maker staff under /platform',
      { ready: true, session: makeSession({ platform: {} }), locked: false },
      '/platform/x',
      null,
    ],
    ['till staff under /platform', { ready: true, session: makeSession(), locked: false }, '/platform', '/dashboard'],
    [
      'head office with all branches',
      { ready: true, session: makeSession({ permissions: ['view_all_branches'] }), locked: false },
      '/head-office',
      null,
    ],
    ['head office with a branch', { ready: true, session: makeSession(), locked: false }, '/head-office', '/dashboard'],
    ['head office without branch', { ready: true, session: noBranch(), locked: false }, '/head-office', '/branch'],
    ['a branch stays', { ready: true, session: makeSession(), locked: false }, '/pos/sync', null],
    ['settings without branch', { ready: true, session: noBranch(), locked: false }, '/settings/staff', null],
    ['settings branches below', { ready: true, session: noBranch(), locked: false }, '/settings/branches/b1', null],
    ['settings needing a branch', { ready: true, session: noBranch(), locked: false }, '/settings/tills', '/branch'],
    [
      'dashboard with all branches',
      { ready: true, session: noBranch('superintendent', ['view_all_branches']), locked: false },
      '/dashboard',
      null,
    ],
    ['dashboard without branch', { ready: true, session: noBranch(), locked: false }, '/dashboard', '/branch'],
    ['chain pages', { ready: true, session: noBranch(), locked: false }, '/chain/branches', null],
    ['warehouse', { ready: true, session: noBranch(), locked: false }, '/warehouse', null],
    ['warehouse below', { ready: true, session: noBranch(), locked: false }, '/warehouse/replenishment', null],
    ['import settings', { ready: true, session: noBranch(), locked: false }, '/settings/import/products', null],
    ['approvals', { ready: true, session: noBranch(), locked: false }, '/approvals', null],
    [
      'area manager without branch',
      { ready: true, session: noBranch('area_manager'), locked: false },
      '/pos',
      '/chain/structure',
    ],
    [
      'regional manager without branch',
      { ready: true, session: noBranch('regional_manager'), locked: false },
      '/patients',
      '/chain/structure',
    ],
    ['anyone else without branch', { ready: true, session: noBranch('pharmacist'), locked: false }, '/pos', '/branch'],
  ])('%s', (_name, state, path, expected) => {
    expect(sessionRedirect(state, path)).toBe(expected);
  });
});
