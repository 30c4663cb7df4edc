// Who the till belongs to, and how fast PINs can be guessed at it, under any
// sequence of sign-ins, locks, page loads, step-ups, session reloads, cache
// refreshes and "unauthenticated" answers: fast-check commands over the real
// session modules, the real step-up dialog, the real PIN hashes and the
// stand-in API on 127.0.0.1, with the page's clock faked.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerTestDevice, standInApiForSuite, type StandInApi } from '../../../test/standInApi';
import { authProbe } from '../../../test/providers';
import { cachedCredential, cachedSession, type PersonSeed } from '../../../test/tillPeople';
import type { Session } from '../offline/records';
import type { Auth } from './AuthProvider';

const server = standInApiForSuite();
const T0 = Date.parse('2026-12-16T08:00:00.000Z');
const DAY = 86_400_000;

const PEOPLE: PersonSeed[] = [
  { id: 'u-ada', name: 'Ada Obi', pin: '1357' },
  { id: 'u-bisi', name: 'Bisi Adeyemi', role: 'branch_manager', roleLabel: 'Branch Manager', pin: '9090' },
  { id: 'u-tunde', name: 'Tunde Bello', pin: '2468' },
];
const WRONG_PIN = '0000';
// the device the tests register is on branch b9
const onTill = (p: PersonSeed): PersonSeed => ({
  ...p,
  branch: { id: 'b9', name: 'Ikeja', live: true, kind: 'community', pharmacistOnDuty: true },
});
const sessionOf = (id: string): Session => cachedSession(onTill(PEOPLE.find((p) => p.id === id)!));

const EXPIRES = new Date(T0 + 365 * DAY).toISOString();
// hashing by the reference tool takes a while: once per person
const credentials = new Map<string, ReturnType<typeof cachedCredential>>();
const credentialOf = (id: string) => {
  if (!credentials.has(id))
    credentials.set(id, cachedCredential({ ...PEOPLE.find((p) => p.id === id)!, expiresAt: EXPIRES }));
  return credentials.get(id)!;
};

const base64url = (text: string) =>
  Buffer.from(text).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

/** The page as it stands after a load: fresh modules, the providers rendered, the same storage and store. */
interface Page {
  auth: () => Auth;
  mod: {
    session: typeof import('./index');
    pins: typeof import('./pinAttempts');
    offline: typeof import('./offlineSignIn');
    cache: typeof import('../offline/offlineCache');
    transport: typeof import('../api/transport');
  };
}

async function loadPage(): Promise<Page> {
  cleanup();
  vi.resetModules();
  const session = await import('./index');
  const mod = {
    session,
    pins: await import('./pinAttempts'),
    offline: await import('./offlineSignIn'),
    cache: await import('../offline/offlineCache'),
    transport: await import('../api/transport'),
  };
  const { ToastProvider } = await import('../../components/ui');
  const { StepUpDialog } = await import('../../features/stepUp');
  const { Probe, auth } = await authProbe();
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <ToastProvider>
        <session.AuthProvider>
          <Probe />
          <StepUpDialog />
        </session.AuthProvider>
      </ToastProvider>
    </QueryClientProvider>,
  );
  await waitFor(() => expect(auth().ready).toBe(true));
  return { auth, mod };
}

/** The rules as stated: each person's wrong PINs, the till's total, the wait. */
class Model {
  stored: { id: string; offlinePin: boolean; locked: boolean } | null = null;
  counts = new Map<string, { n: number; last: number }>();
  waitUntil = 0;
  now = T0;
  /** wrong PINs that reached the check and whose person has not signed in since: guesses */
  wrongAt: { id: string; at: number }[] = [];

  forget(): void {
    for (const [id, c] of this.counts) if (c.last <= this.now - DAY) this.counts.delete(id);
  }
  total(): number {
    this.forget();
    return [...this.counts.values()].reduce((n, c) => n + c.n, 0);
  }
  waiting(): boolean {
    return this.waitUntil > this.now;
  }
  wrong(id: string): void {
    this.forget();
    this.counts.set(id, { n: (this.counts.get(id)?.n ?? 0) + 1, last: this.now });
    const total = this.total();
    if (total >= 5) this.waitUntil = Math.max(this.waitUntil, this.now + Math.min(30_000 * 2 ** (total - 5), 900_000));
    this.wrongAt.push({ id, at: this.now });
  }
  accepted(id: string, offlinePin: boolean): void {
    this.counts.delete(id);
    this.wrongAt = this.wrongAt.filter((w) => w.id !== id);
    this.stored = { id, offlinePin, locked: false };
  }
}

type Real = { page: Page; api: StandInApi };
type Cmd = fc.AsyncCommand<Model, Real>;

function storedUser(real: Real): { id: string; locked: boolean; offlinePin: boolean } | null {
  const held = real.page.mod.session.sessionStore.get();
  return held && { id: held.session.user.id, locked: held.locked, offlinePin: held.offlinePin === true };
}

function checkInvariants(m: Model, r: Real): void {
  // the stored user is whoever's own PIN or password was accepted last
  expect(storedUser(r)).toEqual(m.stored);
  // Guesses in any hour, for one person and for the till: five before any
  // wait, then after 30 s, 1, 2, 4, 8 and 15 minutes: never more than 12.
  const hour = 3_600_000;
  for (const { at } of m.wrongAt) {
    const inHour = m.wrongAt.filter((w) => w.at >= at && w.at < at + hour);
    expect(inHour.length).toBeLessThanOrEqual(12);
  }
}

class PinTry implements Cmd {
  constructor(
    readonly who: string,
    readonly right: boolean,
  ) {}
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    const { pins, offline } = r.page.mod;
    const person = (await offline.offlinePeople(Date.now())).find((p) => p.session.user.id === this.who);
    expect(person).toBeDefined();
    const pin = this.right ? PEOPLE.find((p) => p.id === this.who)!.pin : WRONG_PIN;
    const outcome = await pins.tryPin(this.who, () => offline.signInOffline(person!, pin));
    if (m.waiting()) {
      expect(outcome).toHaveProperty('waiting');
    } else if (this.right) {
      expect(outcome).toHaveProperty('answer');
      if ('answer' in outcome) act(() => r.page.auth().update(outcome.answer, true));
      m.accepted(this.who, true);
    } else {
      expect(outcome).toHaveProperty('wrong');
      m.wrong(this.who);
    }
    const read = await pins.readPinAttempts(Date.now());
    expect(read).toEqual({ failures: m.total(), waitUntil: m.waiting() ? m.waitUntil : 0 });
    checkInvariants(m, r);
  }
  toString = () => `pin(${this.who}, ${this.right ? 'right' : 'wrong'})`;
}

class Password implements Cmd {
  constructor(readonly who: string) {}
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    r.api.on('POST', '/auth/sign-in', { json: { status: 'ok', session: sessionOf(this.who) } });
    await act(() => r.page.auth().signIn(`${this.who}@example.ng`, 'secret', false));
    m.accepted(this.who, false);
    await waitFor(async () => expect((await r.page.mod.pins.readPinAttempts(Date.now())).failures).toBe(m.total()));
    checkInvariants(m, r);
  }
  toString = () => `password(${this.who})`;
}

class Lock implements Cmd {
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    act(() => r.page.auth().lock());
    if (m.stored) m.stored.locked = true;
    checkInvariants(m, r);
  }
  toString = () => 'lock';
}

class PageLoad implements Cmd {
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    r.page = await loadPage();
    checkInvariants(m, r);
  }
  toString = () => 'page load';
}

class StepUp implements Cmd {
  constructor(
    readonly answerFor: string,
    readonly otherBranch: boolean,
  ) {}
  check = (m: Readonly<Model>) => m.stored !== null && !m.stored.locked;
  async run(m: Model, r: Real): Promise<void> {
    const answer = sessionOf(this.answerFor);
    if (this.otherBranch) answer.branch = { ...answer.branch!, id: 'b-vi', name: 'Victoria Island' };
    r.api.on('POST', '/session/step-up', { json: { ...answer, needsStepUp: false } });
    let done: Promise<boolean> = Promise.resolve(false);
    act(() => {
      done = r.page.mod.transport.requestStepUp(true);
    });
    const field = await screen.findByLabelText('6-digit code from your authenticator app');
    fireEvent.change(field, { target: { value: '123456' } });
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    const same = this.answerFor === m.stored!.id && !this.otherBranch;
    if (same) {
      expect(await done).toBe(true);
    } else {
      await screen.findByText(/This code signed in another person or branch/);
      fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
      expect(await done).toBe(false);
    }
    checkInvariants(m, r);
  }
  toString = () => `step-up(${this.answerFor}${this.otherBranch ? ', other branch' : ''})`;
}

class Reload implements Cmd {
  constructor(readonly answerFor: string) {}
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    const before = r.api.seen.length;
    let answered!: () => void;
    const settled = new Promise<void>((resolve) => (answered = resolve));
    r.api.on('GET', '/session', () => {
      answered();
      return { json: sessionOf(this.answerFor) };
    });
    const active = m.stored !== null && !m.stored.locked && !m.stored.offlinePin;
    const get = vi.spyOn(r.page.mod.session.sessionStore, 'get');
    act(() => {
      globalThis.dispatchEvent(new Event('focus'));
    });
    if (active) {
      await settled;
      // the answer is handled once the page reads the stored session again
      await waitFor(() => expect(get).toHaveBeenCalled());
    } else {
      expect(r.api.seen.length).toBe(before);
    }
    get.mockRestore();
    checkInvariants(m, r);
  }
  toString = () => `reload(${this.answerFor})`;
}

class CacheRefresh implements Cmd {
  constructor(readonly cookieFor: string) {}
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    const credential = credentialOf(this.cookieFor);
    const token = `${base64url('{"alg":"EdDSA"}')}.${base64url(JSON.stringify(credential.claims))}.c2ln`;
    r.api.on('POST', '/session/offline-credential', { json: { credential: token, expiresAt: credential.expiresAt } });
    const held = r.page.mod.session.sessionStore.get();
    if (held) await r.page.mod.cache.refreshOfflineCache(held.session);
    // every person's credential is their own
    const { tillStore } = await import('../desktop/tillStore');
    for (const key of await tillStore.keys('cache')) {
      if (!key.startsWith('credential:')) continue;
      const value = (await tillStore.get('cache', key)) as { claims: { sub: string } };
      expect(value.claims.sub).toBe(key.slice('credential:'.length));
    }
    checkInvariants(m, r);
  }
  toString = () => `cache refresh(cookie of ${this.cookieFor})`;
}

class Unauthenticated implements Cmd {
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    act(() => r.page.auth().endSession({ reason: 'session_ended' }));
    // a PIN session had no cookie to lose
    if (m.stored && !m.stored.offlinePin) m.stored = null;
    checkInvariants(m, r);
  }
  toString = () => 'unauthenticated';
}

class Wait implements Cmd {
  constructor(readonly ms: number) {}
  check = () => true;
  async run(m: Model, r: Real): Promise<void> {
    m.now += this.ms;
    vi.setSystemTime(m.now);
    checkInvariants(m, r);
  }
  toString = () => `wait(${this.ms})`;
}

const ids = fc.constantFrom(...PEOPLE.map((p) => p.id));
const commands = fc.commands(
  [
    fc.tuple(ids, fc.boolean()).map(([who, right]) => new PinTry(who, right)),
    // wrong PINs are what an attacker types: let them come often
    ids.map((who) => new PinTry(who, false)),
    ids.map((who) => new Password(who)),
    fc.constant(new Lock()),
    fc.constant(new PageLoad()),
    fc.tuple(ids, fc.boolean()).map(([who, other]) => new StepUp(who, other)),
    ids.map((who) => new Reload(who)),
    ids.map((who) => new CacheRefresh(who)),
    fc.constant(new Unauthenticated()),
    fc.constantFrom(1_000, 29_000, 60_000, 900_000, 3_600_000, DAY).map((ms) => new Wait(ms)),
  ],
  { maxCommands: 30 },
);

async function seedTill(): Promise<void> {
  await registerTestDevice();
  const { tillStore } = await import('../desktop/tillStore');
  for (const p of PEOPLE.map(onTill)) {
    await tillStore.set('cache', `credential:${p.id}`, credentialOf(p.id));
    await tillStore.set('cache', `session:${p.id}`, cachedSession(p));
  }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(T0);
});
afterEach(() => {
  cleanup();
  sessionStorage.clear();
});

async function runOnce(cmds: Iterable<Cmd>): Promise<void> {
  cleanup();
  vi.resetModules();
  globalThis.indexedDB = new (await import('fake-indexeddb')).IDBFactory();
  localStorage.clear();
  sessionStorage.clear();
  vi.setSystemTime(T0);
  server.otherwise({ status: 404, json: { code: 'not_found', message: 'x' } });
  await seedTill();
  const real: Real = { page: await loadPage(), api: server };
  await fc.asyncModelRun(() => ({ model: new Model(), real }), cmds);
}

describe('the till’s owner and its PIN guesses, under any sequence', () => {
  it('hold the stored user and the wrong-PIN rules', async () => {
    await fc.assert(
      fc.asyncProperty(commands, (cmds) => runOnce(cmds)),
      { numRuns: 25, endOnFailure: true },
    );
  }, 240_000);
});
