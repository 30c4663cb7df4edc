// Reference hashes from Debian's argon2 command-line tool, made at test time.
import { execFileSync } from 'node:child_process';

export interface HashSettings {
  variant: 'i' | 'd' | 'id';
  memoryKib: number;
  iterations: number;
  parallelism: number;
  hashLength?: number;
  salt?: string;
  version?: 10 | 13;
}

export function referenceHash(pin: string, s: HashSettings): string {
  const args = [s.salt ?? 'till-salt-0001', `-${s.variant}`, '-t', `${s.iterations}`, '-k', `${s.memoryKib}`];
  args.push('-p', `${s.parallelism}`, '-l', `${s.hashLength ?? 32}`, '-v', `${s.version ?? 13}`, '-e');
  return execFileSync('argon2', args, { input: pin, encoding: 'utf8' }).trim();
}
