// The fixed rules of sign-in and of the till lock.
export const authRules = {
  /** wrong PINs allowed per visit of the offline sign-in page */
  codeAttempts: 5,
  /** minutes of the account lock named in the two-step code dialog */
  lockMinutes: 15,
  /** seconds per authenticator code */
  codeSeconds: 30,
  /** idle minutes before a shared till locks */
  idleLockMinutes: 2,
  /** days named in the offline sign-in texts; a credential's own expiry decides */
  offlinePinDays: 7,
} as const;
