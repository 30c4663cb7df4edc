// PIN hashes for the offline check: the reference tool's, and ones it must refuse.
import { referenceHash, type HashSettings } from './argon2Cli';

export const PIN = '4821';

export const SETTINGS: HashSettings[] = [
  { variant: 'i', memoryKib: 64, iterations: 3, parallelism: 1 },
  { variant: 'd', memoryKib: 256, iterations: 1, parallelism: 2, hashLength: 16 },
  { variant: 'id', memoryKib: 1024, iterations: 2, parallelism: 4, hashLength: 64 },
  // not a multiple of 4 × lanes: the memory is rounded down to whole segments
  { variant: 'id', memoryKib: 100, iterations: 2, parallelism: 3, salt: 'another salt with spaces' },
  { variant: 'id', memoryKib: 19456, iterations: 2, parallelism: 1 },
];

export function refusedHashes(): [string, unknown][] {
  const good = referenceHash(PIN, { variant: 'id', memoryKib: 64, iterations: 1, parallelism: 1 });
  const [, , , params, salt, hash] = good.split('$');
  return [
    ['version 16', referenceHash(PIN, { variant: 'i', memoryKib: 64, iterations: 1, parallelism: 1, version: 10 })],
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
    ['a memory cost past what 32-bit memory holds', good.replace(params, 'm=4294967295,t=1,p=1')],
    ['a memory cost just past 4 GiB of blocks', good.replace(params, 'm=4194304,t=1,p=1')],
    // beyond the till's bounds: refused before any hashing, so these answer at once
    ['a hundred million passes', good.replace(params, 'm=64,t=100000000,p=1')],
    ['eleven passes', good.replace(params, 'm=64,t=11,p=1')],
    ['nine lanes', good.replace(params, 'm=72,t=1,p=9')],
    ['a memory cost just past 256 MiB', good.replace(params, 'm=262145,t=1,p=1')],
    ['a short salt', `$argon2id$v=19$${params}$c2FsdA$${hash}`],
    ['not text', null],
  ];
}
