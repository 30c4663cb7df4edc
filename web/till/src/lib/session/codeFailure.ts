// What the user reads when an authenticator code is refused.
import { ApiError } from '../api/apiError';
import { authRules } from './authRules';

export function codeFailureMessage(error: unknown): string {
  if (!(error instanceof ApiError)) return error instanceof Error ? error.message : String(error);
  if (error.code === 'locked') return `Too many attempts. Try again in ${authRules.lockMinutes} minutes.`;
  if (error.code === 'invalid_code') {
    const left = (error.details as { attemptsLeft?: unknown } | undefined)?.attemptsLeft;
    return typeof left === 'number'
      ? `Incorrect code. ${left} ${left === 1 ? 'attempt' : 'attempts'} remaining.`
      : 'Incorrect code.';
  }
  return error.message;
}
