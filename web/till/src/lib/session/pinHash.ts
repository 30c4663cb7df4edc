// Checks a typed PIN against the Argon2 hash in an offline credential. Any
// hash this page cannot read or compute is a wrong PIN, never an error, and
// so is one whose work would hold the page longer than a till can wait.
import { argon2d, argon2i, argon2id } from 'hash-wasm';

const hashers = { i: argon2i, d: argon2d, id: argon2id } as const;
type Variant = keyof typeof hashers;

export interface PinHash {
  variant: Variant;
  memoryKib: number;
  iterations: number;
  parallelism: number;
  salt: Uint8Array;
  hash: Uint8Array;
}

const ENCODED = /^\$argon2(id|i|d)\$v=19\$m=(\d{1,10}),t=(\d{1,10}),p=(\d{1,8})\$([A-Za-z0-9+/]+)\$([A-Za-z0-9+/]+)$/;
const MAX_U32 = 0xffff_ffff;
const MAX_LANES = 0xff_ffff;

// The verifier runs on the page's one thread: a credential asking for more
// work than this (well above what any server gives a 4-digit PIN) would
// freeze the sign-in and the locked till, so it is never hashed.
export const TILL_BOUNDS = { memoryKib: 256 * 1024, iterations: 10, parallelism: 8 } as const;

export function withinTillBounds(hash: Pick<PinHash, 'memoryKib' | 'iterations' | 'parallelism'>): boolean {
  return (
    hash.memoryKib <= TILL_BOUNDS.memoryKib &&
    hash.iterations <= TILL_BOUNDS.iterations &&
    hash.parallelism <= TILL_BOUNDS.parallelism
  );
}

/** Standard base64 without "=" padding, and only in its one canonical spelling. */
function fromBase64(text: string): Uint8Array | null {
  if (text.length % 4 === 1) return null;
  let binary: string;
  try {
    binary = atob(text + '='.repeat((4 - (text.length % 4)) % 4));
  } catch {
    return null;
  }
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  if (btoa(binary).replace(/=+$/, '') !== text) return null;
  return bytes;
}

/** Reads the standard encoded form; null for anything else, another version included. */
export function parsePinHash(encoded: string): PinHash | null {
  const match = ENCODED.exec(encoded);
  if (!match) return null;
  const [, variant, m, t, p, saltText, hashText] = match;
  const memoryKib = Number(m);
  const iterations = Number(t);
  const parallelism = Number(p);
  const salt = fromBase64(saltText);
  const hash = fromBase64(hashText);
  if (!salt || !hash || salt.length < 8 || hash.length < 4) return null;
  if (iterations < 1 || iterations > MAX_U32) return null;
  if (parallelism < 1 || parallelism > MAX_LANES) return null;
  if (memoryKib < 8 * parallelism || memoryKib > MAX_U32) return null;
  return { variant: variant as Variant, memoryKib, iterations, parallelism, salt, hash };
}

/** Compares in time that depends only on the lengths. */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  let diff = a.length ^ b.length;
  for (let i = 0; i < Math.max(a.length, b.length); i++) diff |= (a[i] ?? 0) ^ (b[i] ?? 0);
  return diff === 0;
}

export async function pinMatches(pin: string, encoded: unknown): Promise<boolean> {
  if (typeof encoded !== 'string') return false;
  const parsed = parsePinHash(encoded);
  if (!parsed || !withinTillBounds(parsed)) return false;
  try {
    const computed = await hashers[parsed.variant]({
      password: new TextEncoder().encode(pin),
      salt: parsed.salt,
      iterations: parsed.iterations,
      parallelism: parsed.parallelism,
      memorySize: parsed.memoryKib,
      hashLength: parsed.hash.length,
      outputType: 'binary',
    });
    return sameBytes(computed, parsed.hash);
  } catch {
    // memory the page cannot have, or any other failure of the verifier
    return false;
  }
}
