// The page a locked till returns to for the person who locked it.
export const RETURN_TO_KEY = 'orbel.returnTo';
const FRESH_MS = 14_400_000;
const AGAIN_MS = 10_000;
const NEVER = ['/sign-in', '/locked', '/branch', '/accept-invite', '/reset'];

interface Taken {
  userId: string;
  branchId: string | null;
  path: string;
  at: number;
}
let lastTaken: Taken | null = null;

export function neverRemembered(path: string): boolean {
  return NEVER.some((p) => path === p || path.startsWith(`${p}/`) || path.startsWith(`${p}?`));
}

function remove(): void {
  try {
    globalThis.localStorage?.removeItem(RETURN_TO_KEY);
  } catch {
    // ignored
  }
}

export function saveReturnTo(path: string, userId: string, branchId: string | null, now = Date.now()): void {
  if (neverRemembered(path)) return;
  try {
    globalThis.localStorage?.setItem(RETURN_TO_KEY, JSON.stringify({ path, userId, branchId, at: now }));
  } catch {
    // ignored: the user then lands on the role home
  }
}

export function takeReturnTo(userId: string, branchId: string | null, now = Date.now()): string | null {
  if (lastTaken && lastTaken.userId === userId && lastTaken.branchId === branchId && now - lastTaken.at < AGAIN_MS) {
    return lastTaken.path;
  }
  let record: { path?: unknown; userId?: unknown; branchId?: unknown; at?: unknown };
  try {
    const raw = globalThis.localStorage?.getItem(RETURN_TO_KEY);
    if (raw == null) return null;
    record = JSON.parse(raw);
    if (record === null || typeof record !== 'object') return null;
  } catch {
    return null;
  }
  if (typeof record.at !== 'number' || now - record.at > FRESH_MS) {
    remove();
    return null;
  }
  if (record.userId !== userId || (record.branchId ?? null) !== branchId) return null;
  remove();
  lastTaken = null;
  const path =
    typeof record.path === 'string' && record.path.startsWith('/') && !record.path.startsWith('//')
      ? record.path
      : null;
  if (path !== null) lastTaken = { userId, branchId, path, at: now };
  return path;
}

export function clearReturnTo(): void {
  lastTaken = null;
  remove();
}
