// A proxy on 127.0.0.1 in front of a stand-in API that breaks the requests a
// test arms, the way a shop's network does: the pages are pointed at the
// proxy and the stand-in behind it records only what reaches it.
import { EventEmitter } from 'node:events';
import { createServer, request, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export type Fault =
  /** passed through */
  | 'none'
  /** the connection is refused: the stand-in never sees the request */
  | 'refused'
  /** the stand-in records it, and its answer is cut half-way through the body */
  | 'cut'
  /** the stand-in records it, and no answer comes until `release` */
  | 'hang'
  /** 503 from a gateway: the stand-in never sees the request */
  | 'server';

export interface Passed {
  method: string;
  path: string;
  fault: Fault;
}

export interface FaultProxy {
  origin: string;
  /** Every request that came through, with the fault it met. */
  passed: Passed[];
  /** The next request of `method` `path` meets `fault`. */
  arm(method: string, path: string, fault: Fault): void;
  /** Forgets the faults armed and not yet met. */
  disarm(): void;
  /** Requests held by "hang" now. */
  hanging(): number;
  /** Ends every held request by cutting its connection. */
  release(): void;
  /** Resolves once `test` holds, checked after each request that comes through. */
  until(test: () => boolean): Promise<void>;
  close(): Promise<void>;
}

interface Upstream {
  status: number;
  headers: IncomingMessage['headers'];
  body: Buffer;
}

function forward(target: string, req: IncomingMessage, body: Buffer): Promise<Upstream> {
  return new Promise((resolve, reject) => {
    const url = new URL(req.url ?? '/', target);
    const out = request(url, { method: req.method, headers: { ...req.headers, host: url.host } }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (c: Buffer) => chunks.push(c));
      res.on('end', () =>
        resolve({ status: res.statusCode ?? 502, headers: res.headers, body: Buffer.concat(chunks) }),
      );
      res.on('error', reject);
    });
    out.on('error', reject);
    out.end(body);
  });
}

export async function startFaultProxy(target: string): Promise<FaultProxy> {
  const armed = new Map<string, Fault[]>();
  const held = new Set<ServerResponse>();
  const passed: Passed[] = [];
  const events = new EventEmitter();

  const handle = async (req: IncomingMessage, res: ServerResponse, body: Buffer) => {
    const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    const method = req.method ?? 'GET';
    const fault = armed.get(`${method} ${path}`)?.shift() ?? 'none';
    passed.push({ method, path, fault });
    if (fault === 'refused') {
      req.socket.destroy();
      return;
    }
    if (fault === 'server') {
      res.writeHead(503, { 'Content-Type': 'text/plain' });
      res.end('Service Unavailable');
      return;
    }
    const answer = await forward(target, req, body);
    if (fault === 'hang') {
      held.add(res);
      return;
    }
    const headers = { ...answer.headers };
    delete headers['transfer-encoding'];
    if (fault === 'cut') {
      res.writeHead(answer.status, { ...headers, 'content-length': String(answer.body.length) });
      res.write(answer.body.subarray(0, Math.floor(answer.body.length / 2)));
      res.socket?.destroy();
      return;
    }
    res.writeHead(answer.status, headers);
    res.end(answer.body);
  };

  const server: Server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      handle(req, res, Buffer.concat(chunks))
        .catch(() => req.socket.destroy())
        .finally(() => events.emit('passed'));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));

  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    passed,
    arm(method, path, fault) {
      const key = `${method} ${path}`;
      armed.set(key, [...(armed.get(key) ?? []), fault]);
    },
    disarm: () => armed.clear(),
    hanging: () => held.size,
    release() {
      for (const res of held) res.socket?.destroy();
      held.clear();
    },
    until(test) {
      if (test()) return Promise.resolve();
      return new Promise((resolve) => {
        const check = () => {
          if (!test()) return;
          events.off('passed', check);
          resolve();
        };
        events.on('passed', check);
      });
    },
    async close() {
      for (const res of held) res.socket?.destroy();
      held.clear();
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
