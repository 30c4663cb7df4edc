// The session: provider, stored form, sign-in rules and what follows a sign-in.
export { AuthProvider, useAuth, type Auth, type PendingSignIn } from './AuthProvider';
export { afterSignInPath } from './afterSignInPath';
export { authRules } from './authRules';
export { codeFailureMessage } from './codeFailure';
export {
  clearPinFailures,
  readPinAttempts,
  recordPinFailure,
  usePinAttempts,
  waitAfter,
  waitText,
  PIN_ATTEMPTS_KEY,
  type PinAttempts,
  type PinAttemptsState,
} from './pinAttempts';
export { clearReturnTo, neverRemembered, saveReturnTo, takeReturnTo, RETURN_TO_KEY } from './returnTo';
export { sessionRedirect, type GuardState } from './sessionRedirect';
export {
  endSession,
  normaliseSession,
  readStoredSession,
  sessionNotes,
  sessionStore,
  writeStoredSession,
  SESSION_KEY,
  type HeldSession,
  type StoredSession,
} from './storedSession';
export { twoStepSetup, type TwoStepSetup } from './twoStepSetup';
export { useLockTill } from './useLockTill';
