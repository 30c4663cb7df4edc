// The session provider: one current session for every page, kept in the web
// view's storage and kept fresh from the server. The server's answer never
// changes who is signed in: an answer for another user is dropped, and a
// PIN sign-in against the cached credential is not the server's to refresh.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from 'react';
import { api } from '../api/api';
import { ApiError } from '../api/apiError';
import { headOfficeCache } from '../offline/hostedCache';
import type { Session } from '../offline/records';
import type { HeldSignInAnswer, SignInAnswer } from '../records/answers';
import { clearPinFailures } from './pinAttempts';
import { endSession, sessionNotes, sessionStore, type HeldSession } from './storedSession';
import { twoStepSetup } from './twoStepSetup';

export const REFRESH_EVERY_MS = 300_000;

export interface PendingSignIn {
  answer: SignInAnswer;
  email: string;
  keep: boolean;
}

export interface Auth {
  /** False during the static render, true once the page runs in the browser. */
  ready: boolean;
  session: Session | null;
  locked: boolean;
  pending: PendingSignIn | null;
  signIn(email: string, password: string, keep: boolean): Promise<SignInAnswer>;
  /**
   * Stores the session unlocked, in the storage already in use (session
   * storage when none). `offlinePin` marks a PIN sign-in against the cached
   * credential; left out, the mark stays as stored for the same user.
   */
  update(session: Session, offlinePin?: boolean): void;
  lock(): void;
  signOut(reason?: string): Promise<void>;
  endSession(details: unknown): void;
  /** Accepts an invitation with the password chosen for it; stores the session it answers. */
  acceptInvite(token: string, password: string, keep?: boolean): Promise<Session>;
  /** Sends the code of the pending two-step sign-in; stores the session it answers. */
  confirmTwoStep(code: string): Promise<Session>;
  /** Confirms the pending authenticator set-up with its first code; stores the session it answers. */
  finishSetup(code: string): Promise<Session>;
  /**
   * Asks whether the sign-in held for the device's approval may finish; with
   * status "ok" stores the session it answers and drops the ticket.
   */
  finishHeld(): Promise<HeldSignInAnswer>;
  cancelPending(): void;
}

const AuthContext = createContext<Auth | null>(null);

const noSubscribe = () => () => {};
const serverHeld = () => null;

/** Stores a session the server answered, unlocked and not marked as a PIN sign-in. */
function storeAnswered(session: Session, keep: boolean): Session {
  sessionStore.set({ session, locked: false, keep });
  return session;
}

const ticketOf = (pending: PendingSignIn | null, status: string) =>
  pending?.answer.status === status && typeof pending.answer.ticket === 'string' && pending.answer.ticket !== ''
    ? pending.answer.ticket
    : null;

function useKeepFresh(held: HeldSession | null): void {
  const active = !!held && !held.locked && !held.offlinePin;
  const userId = held?.session.user.id;
  useEffect(() => {
    if (!active) return;
    let stopped = false;
    const reload = () => {
      api.getSession().then(
        (session) => {
          const now = sessionStore.get();
          // Only the same person's session is brought up to date; a lock, a
          // PIN sign-in or another person since the request keeps theirs.
          if (stopped || !now || now.locked || now.offlinePin) return;
          if (session.user.id === now.session.user.id) sessionStore.set({ ...now, session });
        },
        (error: unknown) => {
          // an answer about the person before does not end the next one's session
          if (!stopped && error instanceof ApiError && error.code === 'unauthenticated') endSession(error.details);
        },
      );
    };
    const onVisible = () => {
      if (document.visibilityState === 'visible') reload();
    };
    globalThis.addEventListener('focus', reload);
    globalThis.addEventListener('qln:not-on-duty', reload);
    document.addEventListener('visibilitychange', onVisible);
    const timer = setInterval(reload, REFRESH_EVERY_MS);
    return () => {
      stopped = true;
      globalThis.removeEventListener('focus', reload);
      globalThis.removeEventListener('qln:not-on-duty', reload);
      document.removeEventListener('visibilitychange', onVisible);
      clearInterval(timer);
    };
  }, [active, userId]);
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const ready = useSyncExternalStore(
    noSubscribe,
    () => true,
    () => false,
  );
  const held = useSyncExternalStore(sessionStore.subscribe, sessionStore.get, serverHeld);
  const [pending, setPending] = useState<PendingSignIn | null>(null);
  useKeepFresh(ready ? held : null);

  const signIn = useCallback(async (email: string, password: string, keep: boolean) => {
    const answer = await api.signIn(email, password, keep);
    if (answer.status === 'ok') {
      setPending(null);
      // a password proves only its own person: others' wrong PINs stay counted
      void clearPinFailures(storeAnswered(answer.session, keep).user.id);
    } else if (answer.status === 'device_approval_required') {
      sessionNotes.deviceTicket(answer.ticket, keep);
    } else {
      setPending({ answer, email, keep });
    }
    return answer;
  }, []);

  const update = useCallback((session: Session, offlinePin?: boolean) => {
    const now = sessionStore.get();
    const marked = offlinePin ?? (now?.offlinePin === true && now.session.user.id === session.user.id);
    sessionStore.set({ session, locked: false, keep: now?.keep ?? false, ...(marked && { offlinePin: true }) });
  }, []);

  const lock = useCallback(() => {
    const now = sessionStore.get();
    if (now) sessionStore.set({ ...now, locked: true });
  }, []);

  const signOut = useCallback(async (reason?: string) => {
    await api.signOut(reason).catch(() => {});
    await headOfficeCache.dropAll();
    sessionStore.set(null);
  }, []);

  const acceptInvite = useCallback(async (token: string, password: string, keep = false) => {
    const answer = await api.acceptInvite(token, password, keep);
    setPending(null);
    return storeAnswered(answer.session, keep);
  }, []);

  const confirmTwoStep = useCallback(
    async (code: string) => {
      const ticket = ticketOf(pending, 'two_step_required');
      if (!pending || !ticket) throw new Error('No two-step sign-in is waiting');
      const answer = await api.confirmTwoStep(ticket, code);
      setPending(null);
      return storeAnswered(answer.session, pending.keep);
    },
    [pending],
  );

  const finishSetup = useCallback(
    async (code: string) => {
      const setup = pending ? twoStepSetup(pending.answer) : null;
      if (!pending || !setup) throw new Error('No two-step set-up is waiting');
      const answer = await api.finishTwoStepSetup(setup.ticket, code);
      setPending(null);
      return storeAnswered(answer.session, pending.keep);
    },
    [pending],
  );

  const finishHeld = useCallback(async () => {
    const held = sessionNotes.readDeviceTicket();
    if (!held) throw new Error('No sign-in is waiting for approval');
    const answer = await api.finishHeldSignIn(held.ticket);
    if (answer.status === 'ok') {
      storeAnswered(answer.session, held.keep);
      sessionNotes.clearDeviceTicket();
    }
    return answer;
  }, []);

  const cancelPending = useCallback(() => setPending(null), []);

  const value = useMemo<Auth>(
    () => ({
      ready,
      session: ready ? (held?.session ?? null) : null,
      locked: ready ? (held?.locked ?? false) : false,
      pending,
      signIn,
      update,
      lock,
      signOut,
      endSession,
      acceptInvite,
      confirmTwoStep,
      finishSetup,
      finishHeld,
      cancelPending,
    }),
    [
      ready,
      held,
      pending,
      signIn,
      update,
      lock,
      signOut,
      acceptInvite,
      confirmTwoStep,
      finishSetup,
      finishHeld,
      cancelPending,
    ],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): Auth {
  const auth = useContext(AuthContext);
  if (!auth) throw new Error('useAuth outside AuthProvider');
  return auth;
}
