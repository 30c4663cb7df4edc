// Staff as a shared till caches them at online sign-in: a session and an
// offline credential whose PIN hash comes from the reference argon2 tool.
import type { OfflineCredential, Session } from '../src/lib/offline/records';
import { referenceHash, type HashSettings } from './argon2Cli';

export const TILL = {
  token: 'd1.branch-ikeja.till-4.sig',
  branchId: 'b-ikeja',
  branchName: 'Ikeja Branch',
  tillName: 'Till 4',
};
export const TILL_ID = 'till-4';

export interface PersonSeed {
  id: string;
  name: string;
  role?: string;
  roleLabel?: string;
  pin: string;
  tillId?: string;
  expiresAt?: string;
  branch?: Session['branch'];
  licenceValidTo?: string;
  onDuty?: boolean;
  hash?: HashSettings;
}

const CHEAP: HashSettings = { variant: 'id', memoryKib: 256, iterations: 2, parallelism: 1 };
const initials = (name: string) =>
  name
    .split(/\s+/)
    .map((w) => w[0])
    .slice(0, 2)
    .join('')
    .toUpperCase();

export function cachedSession(p: PersonSeed): Session {
  return {
    user: {
      id: p.id,
      name: p.name,
      initials: initials(p.name),
      role: p.role ?? 'cashier',
      roleLabel: p.roleLabel ?? 'Cashier',
      branchIds: [TILL.branchId],
      needsTwoStep: false,
    },
    branch:
      p.branch === undefined
        ? { id: TILL.branchId, name: TILL.branchName, live: true, kind: 'community', pharmacistOnDuty: true }
        : p.branch,
    permissions: ['sell'],
    onDuty: p.onDuty ?? true,
    limits: { discountPct: 10, discountKobo: 50_000 },
    needsStepUp: false,
  };
}

export function cachedCredential(p: PersonSeed): OfflineCredential {
  const claims: OfflineCredential['claims'] = {
    sub: p.id,
    dev: p.tillId ?? TILL_ID,
    pin: referenceHash(p.pin, p.hash ?? CHEAP),
  };
  if (p.licenceValidTo !== undefined) claims.licenceValidTo = p.licenceValidTo;
  return {
    credential: `h.${p.id}.s`,
    expiresAt: p.expiresAt ?? new Date(Date.now() + 86_400_000).toISOString(),
    claims,
  };
}

/** The branch's till staff as the locked page lists them (`listTillStaff`, cached as "staff:{branch}"). */
export const tillStaff = (people: PersonSeed[]) =>
  people.map((p) => ({
    id: p.id,
    name: p.name,
    initials: initials(p.name),
    roleLabel: p.roleLabel ?? 'Cashier',
    lastActiveAt: null,
  }));

/** Cache entries for the people, as the store's part "cache" holds them. */
export function cacheEntries(people: PersonSeed[], withSession: (p: PersonSeed) => boolean = () => true) {
  const entries: Record<string, unknown> = {};
  for (const p of people) {
    entries[`credential:${p.id}`] = cachedCredential(p);
    if (withSession(p)) entries[`session:${p.id}`] = cachedSession(p);
  }
  return entries;
}
