// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { referenceHash, type HashSettings } from '../../../test/argon2Cli';
import { parsePinHash, pinMatches, sameBytes } from './pinHash';

const SETTINGS: HashSettings[] = [
  { variant: 'i', memoryKib: 64, iterations: 3, parallelism: 1 },
  { variant: 'd', memoryKib: 256, iterations: 1, parallelism: 2, hashLength: 16 },
  { variant: 'id', memoryKib: 1024, iterations: 2, parallelism: 4, hashLength: 64 },
  // not a multiple of 4 × lanes: the memory is rounded down to whole segments
  { variant: 'id', memoryKib: 100, iterations: 2, parallelism: 3, salt: 'another salt with spaces' },
  { variant: 'id', memoryKib: 19456, iterations: 2, parallelism: 1 },
];

describe('pinMatches against the reference argon2 tool', () => {
  it.each(SETTINGS)('argon2$variant m=$memoryKib t=$iterations p=$parallelism', async (settings) => {
    const encoded = referenceHash('4821', settings);
    expect(encoded.startsWith(`$argon2${settings.variant}$v=19$`)).toBe(true);
    expect(await pinMatches('4821', encoded)).toBe(true);
    expect(await pinMatches('4822', encoded)).toBe(false);
    expect(await pinMatches('', encoded)).toBe(false);
  });

  it('hashes the PIN as UTF-8 bytes', async () => {
    const encoded = referenceHash('١٢٣٤', { variant: 'id', memoryKib: 64, iterations: 1, parallelism: 1 });
    expect(await pinMatches('١٢٣٤', encoded)).toBe(true);
  });

  const good = referenceHash('4821', { variant: 'id', memoryKib: 64, iterations: 1, parallelism: 1 });
  const [, , , params, salt, hash] = good.split('$');
  const BAD: [string, unknown][] = [
    ['version 16', referenceHash('4821', { variant: 'i', memoryKib: 64, iterations: 1, parallelism: 1, version: 10 })],
    ['a truncated hash', good.slice(0, -6)],
    ['a hash cut to nothing', good.slice(0, good.lastIndexOf('$') + 1)],
    ['padding on the hash', `${good}=`],
    ['a character outside base64', `$argon2id$v=19$${params}$${salt}$${hash.slice(0, -1)}-`],
    ['an unknown type', good.replace('$argon2id$', '$argon2x$')],
    ['no version', good.replace('$v=19', '')],
    ['parameters out of order', good.replace(params, 't=1,m=64,p=1')],
    ['no lanes', good.replace(params, 'm=64,t=1,p=0')],
    ['no passes', good.replace(params, 'm=64,t=0,p=1')],
    ['less memory than 8 per lane', good.replace(params, 'm=15,t=1,p=2')],
    ['a memory cost the page cannot allocate', good.replace(params, 'm=4294967295,t=1,p=1')],
    ['a memory cost just past 4 GiB of blocks', good.replace(params, 'm=4194304,t=1,p=1')],
    ['a short salt', `$argon2id$v=19$${params}$c2FsdA$${hash}`],
    ['not text', null],
  ];
  it.each(BAD)('counts %s as a wrong PIN', async (_label, encoded) => {
    expect(await pinMatches('4821', encoded)).toBe(false);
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
