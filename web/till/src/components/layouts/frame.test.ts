import { describe, expect, it } from 'vitest';
import { makeSession } from '../../../test/sessions';
import { isCounterPath } from './AppShell';
import { dutyFor } from './duty';
import { branchInitials } from './framePieces';

describe('branchInitials', () => {
  it.each([
    ['Ikeja Branch', 'IK'],
    ['Lekki Phase One', 'LP'],
    ['branch of yaba', 'OY'],
    ['Surulere', 'SU'],
    ['Branch', ''],
  ])('%s → %s', (name, tile) => expect(branchInitials(name)).toBe(tile));
});

describe('the layout choice', () => {
  it.each([
    ['/pos', makeSession(), true],
    ['/pos/pay', makeSession(), true],
    ['/posters', makeSession(), false],
    ['/dashboard', makeSession(), false],
    ['/pos', makeSession({ branch: null }), false],
    ['/pos', makeSession({ platform: {} }), false],
  ])('%s is the counter layout: %s', (path, session, counter) => {
    expect(isCounterPath(session, path)).toBe(counter);
  });
});

describe('the duty context', () => {
  const branch = (pharmacistOnDuty: boolean, kind = 'community') => ({
    id: 'b',
    name: 'B',
    live: true,
    kind,
    pharmacistOnDuty,
  });
  it.each([
    ['no pharmacist on duty', makeSession({ branch: branch(false) }), { show: true, canSignOn: false }],
    ['a pharmacist on duty', makeSession({ branch: branch(true) }), { show: false, canSignOn: false }],
    ['a warehouse', makeSession({ branch: branch(false, 'warehouse') }), { show: false, canSignOn: false }],
    ['no branch', makeSession({ branch: null }), { show: false, canSignOn: false }],
    ['the maker’s staff', makeSession({ branch: branch(false), platform: {} }), { show: false, canSignOn: false }],
    [
      'a pharmacist',
      makeSession({ branch: branch(false), user: { role: 'pharmacist' } }),
      { show: true, canSignOn: true },
    ],
    [
      'a view-only superintendent',
      makeSession({ branch: branch(false), user: { role: 'superintendent' }, viewingOnly: true }),
      { show: true, canSignOn: false },
    ],
  ])('%s', (_name, session, expected) => {
    expect(dutyFor(session)).toMatchObject(expected);
  });
});
