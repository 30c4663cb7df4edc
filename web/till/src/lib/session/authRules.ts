// The fixed rules of sign-in and lock.
export const authRules = {
  codeAttempts: 5,
  lockMinutes: 15,
  codeSeconds: 30,
  idleLockMinutes: 2,
  offlinePinDays: 7,
} as const;
