// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { installFakeShell } from '../../../test/fakeShell';
import { cacheEntries, TILL, type PersonSeed } from '../../../test/tillPeople';

const load = () => import('./offlineSignIn');
const ada: PersonSeed = { id: 'u-ada', name: 'Ada Obi', pin: '1357' };
const bola: PersonSeed = { id: 'u-bola', name: 'bola Ade', pin: '2468' };
const minuteAgo = () => new Date(Date.now() - 60_000).toISOString();

function seed(people: PersonSeed[], withSession?: (p: PersonSeed) => boolean) {
  localStorage.setItem('quillon.device', JSON.stringify(TILL));
  return installFakeShell({ cache: cacheEntries(people, withSession) });
}

describe('offlinePeople', () => {
  const CASES: [string, PersonSeed[], ((p: PersonSeed) => boolean) | undefined, string[]][] = [
    ['two people of this till, sorted by name', [bola, ada], undefined, ['Ada Obi', 'bola Ade']],
    ['one without a cached session', [ada, bola], (p) => p.id !== 'u-bola', ['Ada Obi']],
    ['one whose credential is for another till', [ada, { ...bola, tillId: 'till-9' }], undefined, ['Ada Obi']],
    ['one whose credential expired a minute ago', [{ ...ada, expiresAt: minuteAgo() }, bola], undefined, ['bola Ade']],
    ['one whose cached session has no branch', [ada, { ...bola, branch: null }], undefined, ['Ada Obi']],
    ['one whose expiry does not parse', [{ ...ada, expiresAt: 'soon' }], undefined, []],
  ];
  it.each(CASES)('lists %s', async (_label, people, withSession, names) => {
    seed(people, withSession);
    const { offlinePeople } = await load();
    expect((await offlinePeople()).map((p) => p.session.user.name)).toEqual(names);
  });

  it('knows the till only from the desktop store when local storage has lost it', async () => {
    const shell = installFakeShell({ cache: cacheEntries([ada]), local: { 'quillon.device': JSON.stringify(TILL) } });
    const { offlinePeople } = await load();
    expect((await offlinePeople()).map((p) => p.session.user.id)).toEqual(['u-ada']);
    expect(shell.commands()).toContain('store_get');
  });

  it('lists nobody when the store fails', async () => {
    const shell = seed([ada]);
    shell.failWhen(() => true);
    const { offlinePeople } = await load();
    expect(await offlinePeople()).toEqual([]);
  });
});

describe('signInOffline', () => {
  const today = new Date().toISOString().slice(0, 10);
  const yesterday = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
  const CASES: [string, Partial<PersonSeed>, boolean][] = [
    ['no licence date keeps the cached duty', { onDuty: true }, true],
    ['no licence date keeps an off-duty session off', { onDuty: false }, false],
    ['a licence valid to today keeps the cached duty', { licenceValidTo: today }, true],
    ['a licence valid to yesterday puts them off duty', { licenceValidTo: yesterday }, false],
    ['a licence valid to today does not put an off-duty session on', { licenceValidTo: today, onDuty: false }, false],
  ];
  it.each(CASES)('%s', async (_label, change, onDuty) => {
    seed([{ ...ada, ...change }]);
    const { offlinePeople, signInOffline } = await load();
    const [person] = await offlinePeople();
    const session = await signInOffline(person, '1357');
    expect(session).toMatchObject({ user: { id: 'u-ada' }, needsStepUp: true, onDuty });
    expect(await signInOffline(person, '1358')).toBeNull();
  });
});
