export const OFFLINE_MESSAGE = 'No internet connection';
export const BAD_ANSWER_MESSAGE = 'The server’s answer couldn’t be read. Try again; if it persists, contact support.';
export const UNEXPECTED_MESSAGE = 'An unexpected error occurred. Try again; if it persists, contact support.';

export class ApiError extends Error {
  readonly code: string;
  readonly details?: unknown;
  constructor(code: string, message: string, details?: unknown) {
    super(message);
    this.name = 'ApiError';
    this.code = code;
    if (details !== undefined) this.details = details;
  }
}

const DEFAULT_MESSAGES: Record<string, string> = {
  card_pays_plan: 'This card pays for your Quillon plan. The owner can change it in Settings › Plan and Billing.',
  plan_quoted: 'This plan is priced with Halvern. Talk to us to agree a price.',
  quote_needed: 'This many shops needs a price agreed with Halvern. Talk to us.',
};

export function defaultMessage(code: string): string {
  return DEFAULT_MESSAGES[code] ?? 'Action failed. Try again.';
}
