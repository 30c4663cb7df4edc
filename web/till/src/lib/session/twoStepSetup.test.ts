import { describe, expect, it } from 'vitest';
import { ApiError } from '../api/apiError';
import { codeFailureMessage } from './codeFailure';
import { twoStepSetup } from './twoStepSetup';

const URL_TEXT = 'otpauth://totp/Quillon:ada?secret=JBSWY3DPEHPK3PXP&issuer=Quillon';

describe('twoStepSetup', () => {
  it.each([
    [
      'a full set-up',
      { status: 'two_step_setup', ticket: 't1', secret: 'JBSWY3DPEHPK3PXP', otpauthUrl: URL_TEXT },
      { ticket: 't1', secret: 'JBSWY3DPEHPK3PXP', otpauthUrl: URL_TEXT },
    ],
    [
      'only the key',
      { status: 'two_step_setup', ticket: 't1', secret: 'ABC' },
      { ticket: 't1', secret: 'ABC', otpauthUrl: null },
    ],
    [
      'an address that is no otpauth address is not drawn',
      { status: 'two_step_setup', ticket: 't1', otpauthUrl: 'https://example.ng/x' },
      { ticket: 't1', secret: null, otpauthUrl: null },
    ],
    ['no ticket', { status: 'two_step_setup', secret: 'ABC', otpauthUrl: URL_TEXT }, null],
    ['another status', { status: 'two_step_required', ticket: 't1' }, null],
  ])('%s', (_name, answer, expected) => {
    expect(twoStepSetup(answer)).toEqual(expected);
  });
});

describe('codeFailureMessage', () => {
  it.each([
    [new ApiError('invalid_code', 'x', { attemptsLeft: 3 }), 'Incorrect code. 3 attempts remaining.'],
    [new ApiError('invalid_code', 'x', { attemptsLeft: 1 }), 'Incorrect code. 1 attempt remaining.'],
    [new ApiError('invalid_code', 'x'), 'Incorrect code.'],
    [new ApiError('locked', 'x'), 'Too many attempts. Try again in 15 minutes.'],
    [new ApiError('two_step_not_set_up', 'Set up two-step sign-in first.'), 'Set up two-step sign-in first.'],
    [new Error('boom'), 'boom'],
  ])('%#', (error, text) => {
    expect(codeFailureMessage(error)).toBe(text);
  });
});
