// Where a "wrong_address" answer says this account signs in. Only a web
// address is offered as a button; anything else from the answer is not opened.
export function wrongAddressTarget(details: unknown): URL | null {
  const raw =
    typeof details === 'string'
      ? details
      : typeof details === 'object' && details !== null
        ? ((details as Record<string, unknown>).address ?? (details as Record<string, unknown>).url)
        : undefined;
  if (typeof raw !== 'string') return null;
  try {
    const url = new URL(raw);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url : null;
  } catch {
    return null;
  }
}
