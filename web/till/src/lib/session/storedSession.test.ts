import { describe, expect, it, vi } from 'vitest';
import { makeSession } from '../../../test/sessions';
import { endSession, readStoredSession, SESSION_KEY, sessionStore, writeStoredSession } from './storedSession';

const text = (value: unknown) => JSON.stringify(value);
const good = makeSession();

describe('reading the stored session', () => {
  it.each([
    [
      'local storage first',
      {
        local: text({ session: good, locked: false }),
        session: text({ session: makeSession({ user: { id: 'u2' } }), locked: true }),
      },
      { id: 'u-ada', keep: true, locked: false },
      { local: true, session: true },
    ],
    [
      'then session storage',
      { session: text({ session: good, locked: true }) },
      { id: 'u-ada', keep: false, locked: true },
      { local: false, session: true },
    ],
    [
      'a text without a user id is removed and the next storage read',
      { local: text({ session: { user: {} }, locked: false }), session: text({ session: good, locked: false }) },
      { id: 'u-ada', keep: false, locked: false },
      { local: false, session: true },
    ],
    [
      'an unparsable text ends the search',
      { local: '{not json', session: text({ session: good, locked: false }) },
      null,
      { local: true, session: true },
    ],
    ['nothing stored', {}, null, { local: false, session: false }],
    [
      'a session of another type',
      { local: text({ session: 'u-ada', locked: false }) },
      null,
      { local: false, session: false },
    ],
    [
      'a user id that is not text',
      { local: text({ session: { user: { id: 7 } }, locked: false }) },
      null,
      { local: false, session: false },
    ],
  ])('%s', (_name, stored: { local?: string; session?: string }, expected, left) => {
    if (stored.local) localStorage.setItem(SESSION_KEY, stored.local);
    if (stored.session) sessionStorage.setItem(SESSION_KEY, stored.session);
    const read = readStoredSession();
    expect(read && { id: read.session.user.id, keep: read.keep, locked: read.locked }).toEqual(expected);
    expect({
      local: localStorage.getItem(SESSION_KEY) !== null,
      session: sessionStorage.getItem(SESSION_KEY) !== null,
    }).toEqual(left);
    sessionStorage.clear();
  });

  it.each([
    ['"locked" as text', 'yes', true],
    ['"locked" missing', undefined, true],
    ['"locked" false', false, false],
  ])('reads %s as locked %s', (_name, locked, expected) => {
    localStorage.setItem(SESSION_KEY, text({ session: good, locked }));
    expect(readStoredSession()?.locked).toBe(expected);
  });

  it.each([
    ['absent', undefined, undefined],
    ['true', true, true],
    ['false', false, undefined],
    ['of the wrong type', 'yes', true],
  ])('reads the offline-PIN mark %s', (_name, offlinePin, expected) => {
    localStorage.setItem(SESSION_KEY, text({ session: good, locked: false, offlinePin }));
    expect(readStoredSession()?.offlinePin).toBe(expected);
  });

  it('brings a session of the wrong shape to one the pages can use', () => {
    localStorage.setItem(
      SESSION_KEY,
      text({ session: { user: { id: 'u9', branchIds: 'b1' }, permissions: 'sell', branch: 'b1' }, locked: false }),
    );
    const read = readStoredSession()!;
    expect(read.session.user).toMatchObject({ id: 'u9', name: '', role: '', branchIds: [] });
    expect(read.session.permissions).toEqual([]);
    expect(read.session.branch).toBeNull();
  });

  it.each([
    ['no limits at all', undefined, {}],
    ['no percentage limit', { discountKobo: 50_000 }, { discountKobo: 50_000 }],
    ['limits of the wrong type', { discountPct: '5', discountKobo: null }, {}],
    ['both limits, 0 included', { discountPct: 0, discountKobo: 0 }, { discountPct: 0, discountKobo: 0 }],
  ])('keeps %s as the server gave them, through a page load', (_name, limits, expected) => {
    writeStoredSession({ session: { ...good, limits } as typeof good, locked: false, keep: true });
    expect(readStoredSession()?.session.limits).toEqual(expected);
  });
});

describe('a session kept by an earlier version', () => {
  const { user, branch } = good;
  it.each([
    ['a branch without a text id is none', { branch: { id: 7, name: 'Ikeja' } }, { branch: null }],
    ['a branch list is none', { branch: [branch] }, { branch: null }],
    [
      'branch members of the wrong type take their defaults',
      { branch: { id: 'b1', name: null, live: 'yes', kind: '', pharmacistOnDuty: 1 } },
      { branch: { id: 'b1', name: '', live: false, kind: 'community', pharmacistOnDuty: false } },
    ],
    [
      'user members of the wrong type take their defaults',
      { user: { ...user, initials: 3, roleLabel: null, branchIds: ['b1', 2, null], needsTwoStep: 'yes' } },
      { user: { ...user, initials: '', roleLabel: '', branchIds: ['b1'], needsTwoStep: false } },
    ],
    [
      'flags of the wrong type are off',
      { onDuty: 'yes', needsStepUp: 1, permissions: ['sell', 5] },
      { onDuty: false, needsStepUp: false, permissions: ['sell'] },
    ],
    ['limits of the wrong type are no limits', { limits: 'none' }, { limits: {} }],
    [
      'a viewing mark of the wrong type is none',
      { viewingOnly: 'yes', surface: 4, endsAt: null },
      { viewingOnly: undefined, surface: undefined, endsAt: undefined },
    ],
    ['members it does not know come along', { later: { x: 1 } }, { later: { x: 1 } }],
  ])('%s', (_name, changes: Record<string, unknown>, expected) => {
    localStorage.setItem(SESSION_KEY, text({ session: { ...good, ...changes }, locked: false }));
    expect(readStoredSession()?.session).toMatchObject(expected);
  });

  it('reads a session with only its user id as one with nothing granted', () => {
    localStorage.setItem(SESSION_KEY, text({ session: { user: { id: 'u9' } }, locked: false }));
    expect(readStoredSession()?.session).toEqual({
      user: { id: 'u9', name: '', initials: '', role: '', roleLabel: '', branchIds: [], needsTwoStep: false },
      branch: null,
      permissions: [],
      onDuty: false,
      limits: {},
      needsStepUp: false,
    });
  });

  it('reports a record that is no session once, and signs nobody in', async () => {
    vi.resetModules();
    const { onStoredFault } = await import('../records/storedRead');
    const { readStoredSession } = await import('./storedSession');
    const faults: string[] = [];
    const stop = onStoredFault((fault) => faults.push(fault.where));
    for (let read = 0; read < 2; read += 1) {
      localStorage.setItem(SESSION_KEY, text({ session: { user: { id: '' } }, locked: false }));
      expect(readStoredSession()).toBeNull();
    }
    stop();
    expect(faults).toEqual([`localStorage ${SESSION_KEY}`]);
  });
});

describe('writing the stored session', () => {
  it('writes to the storage "keep" names and removes it from the other', () => {
    sessionStorage.setItem(SESSION_KEY, 'old');
    writeStoredSession({ session: good, locked: true, keep: true });
    expect(JSON.parse(localStorage.getItem(SESSION_KEY)!)).toEqual({ session: good, locked: true });
    expect(sessionStorage.getItem(SESSION_KEY)).toBeNull();
    writeStoredSession({ session: good, locked: false, keep: false });
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
    expect(JSON.parse(sessionStorage.getItem(SESSION_KEY)!).locked).toBe(false);
    writeStoredSession(null);
    expect(sessionStorage.getItem(SESSION_KEY)).toBeNull();
    sessionStorage.clear();
  });

  it('marks a PIN sign-in and leaves the mark out otherwise', () => {
    writeStoredSession({ session: good, locked: false, keep: true, offlinePin: true });
    expect(JSON.parse(localStorage.getItem(SESSION_KEY)!)).toEqual({ session: good, locked: false, offlinePin: true });
    writeStoredSession({ session: good, locked: false, keep: true, offlinePin: false });
    expect(JSON.parse(localStorage.getItem(SESSION_KEY)!)).toEqual({ session: good, locked: false });
  });
});

describe('endSession', () => {
  it.each([
    [
      { reason: 'device_removed', removedBy: 'Bola', device: 'Till 2' },
      'qln-device-removed',
      '{"removedBy":"Bola","device":"Till 2"}',
    ],
    [{ reason: 'device_removed' }, 'qln-device-removed', '{"removedBy":null,"device":null}'],
    [{ reason: 'idle' }, 'qln-cc-signed-out', 'idle'],
    [{ reason: 'session_ended' }, 'qln-cc-signed-out', 'session_ended'],
    [undefined, null, null],
  ])('with %j clears the session and notes %s', (details, key, note) => {
    sessionStore.set({ session: good, locked: false, keep: true });
    endSession(details);
    expect(sessionStore.get()).toBeNull();
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
    if (key) expect(sessionStorage.getItem(key)).toBe(note);
    sessionStorage.clear();
  });
});
