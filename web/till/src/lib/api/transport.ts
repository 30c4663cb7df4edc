// One request to the hosted API with the pages' headers, credentials, token
// refresh, step-up and error rules.
import { readDeviceView } from '../device/device';
import { API_ORIGIN } from './apiBase';
import { ApiError, defaultMessage, OFFLINE_MESSAGE, UNEXPECTED_MESSAGE } from './apiError';

export interface RequestOptions {
  method?: string;
  query?: Record<string, unknown>;
  body?: unknown;
  file?: { data: BodyInit; type: string };
  device?: boolean;
  idempotencyKey?: string;
  bearer?: string;
  noRefresh?: boolean;
  noStepUp?: boolean;
  /** A request the server may safely see twice; it gets the time-out like a GET. */
  safeToRepeat?: boolean;
  /**
   * A request that records something once (a sale, sent with its idempotency
   * key): it gets a limit of its own, and a wait past it ends as
   * "not_confirmed", never as "offline", since the server may have recorded it.
   */
  recordsOnce?: boolean;
}

interface Answer {
  status: number;
  headers: Headers;
  text: string;
}

// Without a limit a request on a network that drops packets can hang for
// minutes, and the offline fall-backs that wait for it never run. Requests
// whose work would be done twice if the page went on as offline keep no
// limit; a sale has a longer one of its own and ends as "not_confirmed",
// which the page answers by asking again with the same key; the session's own calls
// (sign-in, sign-out, switch of person, codes) are safe to send again and
// are limited like reads, so "Sign Out" never looks dead. The limit is on
// the wait for the answer to start and then on each pause in its body, so
// a large answer on a slow line still arrives.
let requestTimeoutMs = 15000;
export function setRequestTimeout(ms: number): void {
  requestTimeoutMs = ms;
}
let recordTimeoutMs = 30000;
export function setRecordTimeout(ms: number): void {
  recordTimeoutMs = ms;
}

export const NOT_CONFIRMED_MESSAGE = 'The server didn’t answer in time, so this wasn’t confirmed.';
export const ANSWER_LOST_MESSAGE = 'The server took this, but its answer was cut off.';

type Limit = 'none' | 'read' | 'record';
const succeededStatus = (status: number) => status >= 200 && status < 300;

// "." and ".." would be taken as a move in the path, also when escaped.
const DOT_SEGMENT = /^(?:\.|%2e){1,2}$/i;

function address(path: string, query?: Record<string, unknown>): string {
  if (path.split('/').some((segment) => DOT_SEGMENT.test(segment)))
    throw new ApiError('bad_request', UNEXPECTED_MESSAGE);
  const url = new URL(API_ORIGIN + path);
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value === undefined || value === '') continue;
    url.searchParams.set(name, String(value));
  }
  return url.toString();
}

/**
 * Fetches and reads the whole body. No answer at all is "offline" (or
 * "not_confirmed" past a record's limit); once a status has come, the answer
 * stands: a 2xx whose body is cut is "answer_lost" (the server did the work),
 * any other status keeps what of its body arrived.
 */
async function fetchAnswer(url: string, init: RequestInit, limit: Limit): Promise<Answer> {
  const abort = limit === 'none' ? undefined : new AbortController();
  const limitMs = limit === 'record' ? recordTimeoutMs : requestTimeoutMs;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const arm = () => {
    if (!abort) return;
    clearTimeout(timer);
    timer = setTimeout(() => abort.abort(), limitMs);
  };
  let response: Response;
  try {
    arm();
    response = await fetch(url, { ...init, credentials: 'include', signal: abort?.signal });
  } catch {
    clearTimeout(timer);
    if (limit === 'record' && abort?.signal.aborted) throw new ApiError('not_confirmed', NOT_CONFIRMED_MESSAGE);
    throw new ApiError('offline', OFFLINE_MESSAGE);
  }
  const decoder = new TextDecoder();
  let text = '';
  try {
    if (response.body) {
      const reader = response.body.getReader();
      for (;;) {
        arm();
        const { done, value } = await reader.read();
        if (done) break;
        text += decoder.decode(value, { stream: true });
      }
      text += decoder.decode();
    }
  } catch {
    if (succeededStatus(response.status)) throw new ApiError('answer_lost', ANSWER_LOST_MESSAGE);
  } finally {
    clearTimeout(timer);
  }
  return { status: response.status, headers: response.headers, text };
}

async function send(path: string, options: RequestOptions): Promise<Answer> {
  const method = options.method ?? 'GET';
  const headers: Record<string, string> = { Accept: 'application/json' };
  let body: BodyInit | undefined;
  if (options.file) {
    headers['Content-Type'] = options.file.type;
    body = options.file.data;
  } else if (options.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(options.body);
  }
  if (options.device) {
    const token = readDeviceView().token;
    if (token !== '') headers['X-Device-Token'] = token;
  }
  if (options.idempotencyKey) headers['Idempotency-Key'] = options.idempotencyKey;
  if (options.bearer) headers.Authorization = `Bearer ${options.bearer}`;
  const limit: Limit = options.recordsOnce
    ? 'record'
    : method === 'GET' || options.safeToRepeat === true
      ? 'read'
      : 'none';
  return fetchAnswer(address(path, options.query), { method, headers, body }, limit);
}

const succeeded = (answer: Answer) => succeededStatus(answer.status);

type RefreshOutcome = { kind: 'ok' } | { kind: 'expired'; details: unknown } | { kind: 'other' };
let refreshRun: Promise<RefreshOutcome> | null = null;

// Timed like a read: a refresh that never answers would hold every request behind it.
async function refreshOnce(): Promise<RefreshOutcome> {
  try {
    const answer = await fetchAnswer(`${API_ORIGIN}/auth/refresh`, { method: 'POST' }, 'read');
    if (succeeded(answer)) return { kind: 'ok' };
    const body = jsonBody(answer.text);
    if (body && body.details !== undefined) return { kind: 'expired', details: body.details };
  } catch {
    // no connection: keep the first answer
  }
  return { kind: 'other' };
}

function sharedRefresh(): Promise<RefreshOutcome> {
  refreshRun ??= refreshOnce().finally(() => {
    refreshRun = null;
  });
  return refreshRun;
}

type StepUpHandler = () => Promise<boolean>;
let stepUpHandler: StepUpHandler | null = null;
let stepUpRun: Promise<boolean> | null = null;

export function setStepUpHandler(handler: StepUpHandler | null | undefined): void {
  stepUpHandler = handler ?? null;
}

export function requestStepUp(needed: boolean): Promise<boolean> {
  if (!needed) return Promise.resolve(true);
  const handler = stepUpHandler;
  if (!handler) return Promise.resolve(false);
  stepUpRun ??= Promise.resolve()
    .then(handler)
    .catch(() => false)
    .finally(() => {
      stepUpRun = null;
    });
  return stepUpRun;
}

function jsonBody(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** Sends with refresh and step-up, and answers the first 2xx answer or rejects with ApiError. */
async function exchange(path: string, options: RequestOptions): Promise<Answer> {
  let answer = await send(path, options);
  if (answer.status === 401 && !options.noRefresh) {
    const outcome = await sharedRefresh();
    if (outcome.kind === 'ok') answer = await send(path, options);
    else if (outcome.kind === 'expired')
      throw new ApiError('unauthenticated', 'Please sign in again.', outcome.details);
  }
  if (succeeded(answer)) return answer;
  let body = jsonBody(answer.text);
  if (body?.code === 'step_up_required' && !options.noStepUp && (await requestStepUp(true))) {
    const again = await send(path, options);
    if (succeeded(again)) return again;
    body = jsonBody(again.text);
    answer = again;
  }
  if (body?.code === 'not_on_duty') globalThis.dispatchEvent?.(new Event('qln:not-on-duty'));
  if (body && typeof body.code === 'string' && body.code !== '') {
    const message = typeof body.message === 'string' && body.message !== '' ? body.message : defaultMessage(body.code);
    throw new ApiError(body.code, message, body.details);
  }
  throw new ApiError(answer.status >= 500 ? 'server' : 'bad_request', UNEXPECTED_MESSAGE);
}

export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const answer = await exchange(path, options);
  if (answer.status === 204 || answer.text === '') return undefined as T;
  try {
    return JSON.parse(answer.text) as T;
  } catch {
    // a success all the same: the work is done, only its answer is unreadable
    throw new ApiError('answer_lost', ANSWER_LOST_MESSAGE);
  }
}

export async function apiDownload(
  path: string,
  options: RequestOptions = {},
): Promise<{ text: string; fileName: string }> {
  const answer = await exchange(path, options);
  const match = /filename="([^"]*)"/.exec(answer.headers.get('Content-Disposition') ?? '');
  return { text: answer.text, fileName: match ? match[1] : 'export.csv' };
}

export function apiUpload(
  path: string,
  fields: Record<string, string>,
  file: Blob,
  progress?: (fraction: number) => void,
): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const form = new FormData();
    for (const [name, value] of Object.entries(fields)) form.append(name, value);
    form.append('file', file);
    const xhr = new XMLHttpRequest();
    xhr.open('POST', API_ORIGIN + path);
    xhr.withCredentials = true;
    xhr.setRequestHeader('Accept', 'application/json');
    if (progress) {
      xhr.upload.onprogress = (event) => {
        if (event.lengthComputable && event.total > 0) progress(event.loaded / event.total);
      };
    }
    xhr.onerror = () => reject(new ApiError('offline', OFFLINE_MESSAGE));
    xhr.onload = () => {
      if (xhr.status < 200 || xhr.status >= 300) {
        reject(new ApiError('validation_failed', 'The file was refused. Check it is a PDF, JPEG or PNG under 10 MB.'));
        return;
      }
      resolve(xhr.responseText === '' ? undefined : (jsonBody(xhr.responseText) ?? undefined));
    };
    xhr.send(form);
  });
}
