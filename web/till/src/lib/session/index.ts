// The session: provider, stored form, sign-in rules and what follows a sign-in.
export { AuthProvider, useAuth, type Auth, type PendingSignIn } from './AuthProvider';
export { afterSignInPath } from './afterSignInPath';
export { authRules } from './authRules';
export { codeFailureMessage } from './codeFailure';
export {
  clearPinFailures,
  readAttemptsRecord,
  readPinAttempts,
  recordPinFailure,
  tryPin,
  usePinAttempts,
  waitAfter,
  waitText,
  FORGET_AFTER_MS,
  PIN_ATTEMPTS_KEY,
  type PinAttempts,
  type PinAttemptsRecord,
  type PinAttemptsState,
  type PinTry,
} from './pinAttempts';
export { clearReturnTo, neverRemembered, saveReturnTo, takeReturnTo, RETURN_TO_KEY } from './returnTo';
export { sessionRedirect, type GuardState } from './sessionRedirect';
export {
  endSession,
  readStoredSession,
  sessionNotes,
  sessionStore,
  writeStoredSession,
  PASSWORD_NEEDED_EVENT,
  SESSION_KEY,
  type HeldSession,
  type StoredSession,
} from './storedSession';
export { twoStepSetup, type TwoStepSetup } from './twoStepSetup';
export { useLockTill } from './useLockTill';
