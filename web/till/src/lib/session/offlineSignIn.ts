// Who may sign in on this till without a connection, and the PIN check that
// gives them back the session cached at their last online sign-in here.
import { readDeviceView, restoreDevice } from '../device/device';
import { offlineCache } from '../offline/offlineCache';
import type { OfflineCredential, Session } from '../offline/records';
import { pinMatches } from './pinHash';

export interface OfflinePerson {
  session: Session;
  credential: OfflineCredential;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

async function cachedSession(userId: string): Promise<Session | null> {
  try {
    const session = await offlineCache.session.get(userId);
    return isObject(session) && isObject(session.user) && isObject(session.branch) ? session : null;
  } catch {
    return null;
  }
}

export async function offlinePeople(now: number = Date.now()): Promise<OfflinePerson[]> {
  await restoreDevice();
  const tillId = readDeviceView().tillId;
  let credentials: OfflineCredential[];
  try {
    credentials = await offlineCache.credential.all();
  } catch {
    return [];
  }
  const current = credentials.filter(
    (c) =>
      isObject(c.claims) &&
      typeof c.claims.sub === 'string' &&
      c.claims.dev === tillId &&
      typeof c.expiresAt === 'string' &&
      Date.parse(c.expiresAt) > now,
  );
  const people: OfflinePerson[] = [];
  for (const credential of current) {
    const session = await cachedSession(credential.claims.sub);
    if (session) people.push({ session, credential });
  }
  return people.sort((a, b) => String(a.session.user.name).localeCompare(String(b.session.user.name)));
}

/** The cached session, marked for step-up, or null for a wrong PIN. */
export async function signInOffline(
  person: OfflinePerson,
  pin: string,
  now: number = Date.now(),
): Promise<Session | null> {
  if (!(await pinMatches(pin, person.credential.claims.pin))) return null;
  const session: Session = { ...person.session, needsStepUp: true };
  const validTo: unknown = person.credential.claims.licenceValidTo;
  if (validTo !== undefined) {
    const today = new Date(now).toISOString().slice(0, 10);
    session.onDuty = person.session.onDuty === true && typeof validTo === 'string' && validTo >= today;
  }
  return session;
}
