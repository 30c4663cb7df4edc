// A stand-in hosted API on 127.0.0.1: each test says how routes answer and
// reads back what the pages sent.
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, vi } from 'vitest';

export interface Seen {
  method: string;
  url: string;
  path: string;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  body: unknown;
}

export interface Reply {
  status?: number;
  json?: unknown;
  text?: string;
  headers?: Record<string, string>;
  /** Never answer (a network that drops packets). */
  hang?: boolean;
  /** Cut the connection at once, as when the API cannot be reached. */
  drop?: boolean;
  delayMs?: number;
  /** Sent one by one after the headers, one every chunkEveryMs (a slow line). */
  chunks?: string[];
  chunkEveryMs?: number;
  /** After the headers and any chunks, send nothing more and never end. */
  stall?: boolean;
  /** Send the headers and this many bytes of the body, then cut the connection. */
  cutAfter?: number;
}

type Handler = (seen: Seen) => Reply | Promise<Reply>;

export interface StandInApi {
  origin: string;
  seen: Seen[];
  on(method: string, path: string, handler: Handler | Reply): void;
  /** How routes without a handler answer (404 "not_found" until set). */
  otherwise(handler: Handler | Reply | null): void;
  close(): Promise<void>;
}

export async function startStandInApi(): Promise<StandInApi> {
  const routes = new Map<string, Handler>();
  let fallback: Handler | null = null;
  const seen: Seen[] = [];
  const hanging = new Set<() => void>();
  const server: Server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', async () => {
      const raw = Buffer.concat(chunks).toString('utf8');
      let body: unknown = raw === '' ? undefined : raw;
      try {
        if (raw !== '') body = JSON.parse(raw);
      } catch {
        // keep the text
      }
      const url = new URL(req.url ?? '/', 'http://127.0.0.1');
      const entry: Seen = {
        method: req.method ?? 'GET',
        url: req.url ?? '/',
        path: url.pathname,
        query: url.searchParams,
        headers: req.headers,
        body,
      };
      seen.push(entry);
      const handler = routes.get(`${entry.method} ${entry.path}`) ?? fallback;
      const reply: Reply = handler
        ? await handler(entry)
        : { status: 404, json: { code: 'not_found', message: 'No such route' } };
      if (reply.drop) {
        res.destroy();
        return;
      }
      if (reply.hang) {
        hanging.add(() => res.destroy());
        return;
      }
      if (reply.delayMs) await new Promise((r) => setTimeout(r, reply.delayMs));
      const headers: Record<string, string> = { ...reply.headers };
      let text = reply.text ?? '';
      if (reply.json !== undefined) {
        headers['Content-Type'] = 'application/json';
        text = JSON.stringify(reply.json);
      }
      if (reply.cutAfter !== undefined) {
        // a length the body never reaches, so the cut is no clean end
        res.writeHead(reply.status ?? 200, { ...headers, 'Content-Length': String(Buffer.byteLength(text)) });
        res.flushHeaders();
        const part = Buffer.from(text).subarray(0, reply.cutAfter);
        if (part.length > 0) res.write(part, () => res.destroy());
        else setImmediate(() => res.destroy());
        return;
      }
      res.writeHead(reply.status ?? 200, headers);
      if (reply.chunks || reply.stall) {
        res.flushHeaders();
        for (const chunk of reply.chunks ?? []) {
          await new Promise((r) => setTimeout(r, reply.chunkEveryMs ?? 0));
          if (res.destroyed) return;
          res.write(chunk);
        }
        if (reply.stall) {
          hanging.add(() => res.destroy());
          return;
        }
      }
      res.end(text);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    seen,
    on(method, path, handler) {
      routes.set(`${method} ${path}`, typeof handler === 'function' ? handler : () => handler);
    },
    otherwise(handler) {
      fallback = handler === null ? null : typeof handler === 'function' ? handler : () => handler;
    },
    async close() {
      for (const drop of hanging) drop();
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}

/** One stand-in API for a whole suite: each test starts with an empty log and the pages pointed at it. */
export function standInApiForSuite(): StandInApi {
  const api = {} as StandInApi;
  beforeAll(async () => {
    Object.assign(api, await startStandInApi());
  });
  afterAll(() => api.close());
  beforeEach(() => {
    api.seen.length = 0;
    api.otherwise(null);
    useStandIn(api);
  });
  return api;
}

/** Points the next fresh page's API origin at the stand-in. */
export function useStandIn(api: StandInApi): void {
  vi.stubEnv('VITE_QLN_API_URL', api.origin);
}

export const deviceToken = 'd1.branch-9.till-4.sig';

export async function registerTestDevice(): Promise<void> {
  const { registerDevice } = await import('../src/lib/device/device');
  registerDevice({ token: deviceToken, branchId: 'b9', branchName: 'Ikeja', tillName: 'Till 2' });
}

export interface StandInClash {
  id: string;
  productName: string;
  stockBefore: number;
  stockAfter: number;
  saleIds: string[];
}

/**
 * Open sync conflicts: GET /sync/clashes?status=open lists those not yet
 * resolved, POST /sync/clashes/<id>/resolve resolves one (or answers `refuse`
 * when given). The answer records each resolution the pages sent.
 */
export function standInClashes(
  api: StandInApi,
  clashes: StandInClash[],
  refuse?: Reply,
): { resolved: { id: string; body: unknown }[] } {
  const open = new Map(clashes.map((c) => [c.id, c]));
  const resolved: { id: string; body: unknown }[] = [];
  api.on('GET', '/sync/clashes', (seen) => ({ json: seen.query.get('status') === 'open' ? [...open.values()] : [] }));
  for (const clash of clashes) {
    api.on('POST', `/sync/clashes/${encodeURIComponent(clash.id)}/resolve`, (seen) => {
      if (refuse) return refuse;
      resolved.push({ id: clash.id, body: seen.body });
      open.delete(clash.id);
      return { status: 204 };
    });
  }
  return { resolved };
}

export interface StandInSale {
  key: string | undefined;
  receiptNumber: string;
  body: unknown;
  from: 'online' | 'sync';
}

/**
 * A hosted API that records sales as the server does: POST /sales and
 * /counter-sales record one sale per Idempotency-Key (the same key answers the
 * same sale and records nothing new), and POST /sync answers an operation whose
 * `clientOpId` was recorded before, online or synced, as "duplicate". `fault`
 * turns the n-th sale request (from 1) into another answer: after the sale is
 * recorded (`cutAfter`, `drop`, `hang`), or instead of it (a status).
 */
export function standInSales(api: StandInApi, fault?: (n: number) => Reply | undefined): { sales: StandInSale[] } {
  const sales: StandInSale[] = [];
  const byKey = new Map<string, StandInSale>();
  let asked = 0;
  const record = (key: string | undefined, body: unknown, from: StandInSale['from']) => {
    const sale = { key, receiptNumber: `VI-${String(sales.length + 1).padStart(6, '0')}`, body, from };
    sales.push(sale);
    if (key !== undefined) byKey.set(key, sale);
    return sale;
  };
  const saleRoute = (seen: Seen): Reply => {
    asked += 1;
    const wrong = fault?.(asked);
    if (wrong?.status !== undefined && wrong.cutAfter === undefined) return wrong;
    const header = seen.headers['idempotency-key'];
    const key = typeof header === 'string' ? header : undefined;
    const sale = (key !== undefined && byKey.get(key)) || record(key, seen.body, 'online');
    return { status: 201, json: { saleId: `sale-${sale.receiptNumber}`, receiptNumber: sale.receiptNumber }, ...wrong };
  };
  api.on('POST', '/sales', saleRoute);
  api.on('POST', '/counter-sales', saleRoute);
  api.on('POST', '/sync', (seen) => {
    const { ops } = seen.body as { ops: { clientOpId: string; payload: unknown }[] };
    const results = ops.map(({ clientOpId, payload }) => {
      const earlier = byKey.get(clientOpId);
      if (earlier)
        return { clientOpId, status: 'duplicate', original: 'applied', receiptNumber: earlier.receiptNumber };
      const sale = record(clientOpId, payload, 'sync');
      return { clientOpId, status: 'applied', receiptNumber: sale.receiptNumber };
    });
    return { json: { results } };
  });
  return { sales };
}
