// The authenticator set-up that a sign-in answer with status "two_step_setup"
// carries: the ticket that finishes it, the key and the key's otpauth address.
export interface TwoStepSetup {
  ticket: string;
  /** The key in base32, for typing into the app by hand. */
  secret: string | null;
  /** The otpauth:// address that the QR code holds. */
  otpauthUrl: string | null;
}

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

export function twoStepSetup(answer: { status: string } & Record<string, unknown>): TwoStepSetup | null {
  if (answer.status !== 'two_step_setup') return null;
  const ticket = text(answer.ticket);
  if (!ticket) return null;
  const url = text(answer.otpauthUrl);
  return {
    ticket,
    secret: text(answer.secret),
    otpauthUrl: url && /^otpauth:\/\//i.test(url) ? url : null,
  };
}
