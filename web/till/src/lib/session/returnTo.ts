// The page a till was locked on, so the person who locked it goes back there.
export const RETURN_TO_KEY = 'orbel.returnTo';

export interface ReturnTo {
  path: string;
  userId: string;
  branchId: string | null;
  at: number;
}

const NEVER_REMEMBERED = ['/sign-in', '/locked', '/branch', '/accept-invite', '/reset'];
const KEEP_MS = 14_400_000;
const REPEAT_MS = 10_000;

let lastTaken: ReturnTo | null = null;

export const neverRemembered = (path: string) =>
  NEVER_REMEMBERED.some((p) => path === p || path.startsWith(`${p}/`) || path.startsWith(`${p}?`));

// A browser drops tabs and line breaks from an address and reads "\" as "/",
// so "/\host" and "/\t/host" lead off this origin just as "//host" does.
function sameOriginPath(path: unknown): path is string {
  if (typeof path !== 'string') return false;
  const read = path.replace(/[\t\n\r]/g, '');
  return read.startsWith('/') && !/^\/[/\\]/.test(read);
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function forgetStored(): void {
  try {
    storage()?.removeItem(RETURN_TO_KEY);
  } catch {
    // nothing more to do
  }
}

function readStored(): ReturnTo | null {
  let text: string | null | undefined;
  try {
    text = storage()?.getItem(RETURN_TO_KEY);
  } catch {
    return null;
  }
  if (text == null) return null;
  try {
    const r: unknown = JSON.parse(text);
    if (typeof r !== 'object' || r === null) return null;
    const { path, userId, branchId, at } = r as Record<string, unknown>;
    if (typeof userId !== 'string' || typeof at !== 'number') return null;
    if (branchId !== null && typeof branchId !== 'string') return null;
    return { path: path as string, userId, branchId, at };
  } catch {
    return null;
  }
}

export function saveReturnTo(path: string, userId: string, branchId: string | null, now: number = Date.now()): void {
  if (neverRemembered(path)) return;
  try {
    storage()?.setItem(RETURN_TO_KEY, JSON.stringify({ path, userId, branchId, at: now }));
  } catch {
    // the user lands on their role home instead
  }
}

export function takeReturnTo(userId: string, branchId: string | null, now: number = Date.now()): string | null {
  if (lastTaken && lastTaken.userId === userId && lastTaken.branchId === branchId && now - lastTaken.at < REPEAT_MS) {
    return lastTaken.path;
  }
  const record = readStored();
  if (!record) return null;
  if (now - record.at > KEEP_MS) {
    forgetStored();
    return null;
  }
  if (record.userId !== userId || record.branchId !== branchId) return null;
  forgetStored();
  lastTaken = null;
  if (!sameOriginPath(record.path)) return null;
  lastTaken = { userId, branchId, path: record.path, at: now };
  return record.path;
}

export function clearReturnTo(): void {
  lastTaken = null;
  forgetStored();
}
