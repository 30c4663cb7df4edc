// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { PIN, refusedHashes, SETTINGS } from '../../../test/argon2Cases';
import { referenceHash } from '../../../test/argon2Cli';
import { parsePinHash, pinMatches, sameBytes } from './pinHash';

describe('pinMatches against the reference argon2 tool', () => {
  it.each(SETTINGS)('argon2$variant m=$memoryKib t=$iterations p=$parallelism', async (settings) => {
    const encoded = referenceHash(PIN, settings);
    expect(encoded.startsWith(`$argon2${settings.variant}$v=19$`)).toBe(true);
    expect(await pinMatches(PIN, encoded)).toBe(true);
    expect(await pinMatches('4822', encoded)).toBe(false);
    expect(await pinMatches('', encoded)).toBe(false);
  });

  it('hashes the PIN as UTF-8 bytes', async () => {
    const encoded = referenceHash('١٢٣٤', { variant: 'id', memoryKib: 64, iterations: 1, parallelism: 1 });
    expect(await pinMatches('١٢٣٤', encoded)).toBe(true);
  });

  it.each(refusedHashes())('counts %s as a wrong PIN', async (_label, encoded) => {
    expect(await pinMatches(PIN, encoded)).toBe(false);
  });

  it.each([
    { variant: 'id', memoryKib: 64, iterations: 10, parallelism: 8 },
    { variant: 'd', memoryKib: 256 * 1024, iterations: 1, parallelism: 1 },
  ] as const)('takes a hash at the till’s bounds, m=$memoryKib t=$iterations p=$parallelism', async (settings) => {
    expect(await pinMatches(PIN, referenceHash(PIN, settings))).toBe(true);
  });
});

describe('parsePinHash and sameBytes', () => {
  it('reads the parts of the encoded form', () => {
    expect(parsePinHash('$argon2d$v=19$m=4096,t=3,p=2$c2FsdHNhbHQ$AAECAw')).toEqual({
      variant: 'd',
      memoryKib: 4096,
      iterations: 3,
      parallelism: 2,
      salt: new TextEncoder().encode('saltsalt'),
      hash: new Uint8Array([0, 1, 2, 3]),
    });
  });

  it('takes base64 only in its canonical spelling', () => {
    expect(parsePinHash('$argon2d$v=19$m=4096,t=3,p=2$c2FsdHNhbHQ$AAECAx')).toBeNull();
    expect(parsePinHash('$argon2d$v=19$m=4096,t=3,p=2$c2FsdHNhbHR$AAECAw')).toBeNull();
  });

  it('compares whole arrays', () => {
    expect(sameBytes(new Uint8Array([1, 2, 3]), new Uint8Array([1, 2, 3]))).toBe(true);
    expect(sameBytes(new Uint8Array([1, 2, 3]), new Uint8Array([1, 2, 4]))).toBe(false);
    expect(sameBytes(new Uint8Array([1, 2]), new Uint8Array([1, 2, 0]))).toBe(false);
  });
});
