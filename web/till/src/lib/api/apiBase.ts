const LOCAL_NAMES = ['localhost', '127.0.0.1', '[::1]'];

/** The API origin for this page: a local development origin follows the page's host name. */
export function apiBase(builtIn: string, pageHost: string): string {
  const origin = builtIn.endsWith('/') ? builtIn.slice(0, -1) : builtIn;
  if (pageHost === '' || LOCAL_NAMES.includes(pageHost)) return origin;
  let url: URL;
  try {
    url = new URL(origin);
  } catch {
    return origin;
  }
  if (!LOCAL_NAMES.includes(url.hostname)) return origin;
  url.hostname = pageHost;
  return url.toString().replace(/\/$/, '');
}

export const BUILT_IN_API_ORIGIN = import.meta.env.VITE_QLN_API_URL || 'https://api.quillon.ng';

export const API_ORIGIN = apiBase(BUILT_IN_API_ORIGIN, globalThis.location?.hostname ?? '');
