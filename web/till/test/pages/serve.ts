// Builds the pages once per test run and serves them on 127.0.0.1 under the
// pages' policy, as the program's asset table does (Vitest global set-up).
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { build } from 'vite';
import type { TestProject } from 'vitest/node';

/** The built pages' API origin (the production default); the harness stands in for it. */
export const PAGES_API_ORIGIN = 'https://api.quillon.ng';

// The program's policy for the compiled-in pages; no page carries an inline
// script, so completing it adds no hash.
export const PAGES_POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; " +
  `img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' ${PAGES_API_ORIGIN}`;

/** Stands in for the launcher page, which the program answers for paths it has no page for. */
export const LAUNCHER_STAND_IN =
  '<!doctype html><html lang="en"><head><title>Quillon</title></head><body><p id="launcher">launcher</p></body></html>';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
};

export function servePages(dir: string): Promise<Server> {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname)).replace(/\/$/, '');
    if (path === '/__blank') {
      res.writeHead(200, { 'Content-Type': TYPES['.html'], 'Content-Security-Policy': PAGES_POLICY });
      res.end('<!doctype html><title>blank</title>');
      return;
    }
    for (const candidate of [path, `${path}/index.html`]) {
      try {
        const body = await readFile(join(dir, candidate));
        const type = TYPES[extname(candidate)] ?? 'application/octet-stream';
        res.writeHead(200, {
          'Content-Type': type,
          ...(type.startsWith('text/html') ? { 'Content-Security-Policy': PAGES_POLICY } : {}),
        });
        res.end(body);
        return;
      } catch {
        // next candidate
      }
    }
    res.writeHead(200, { 'Content-Type': TYPES['.html'], 'Content-Security-Policy': PAGES_POLICY });
    res.end(LAUNCHER_STAND_IN);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The build the program carries: under vitest NODE_ENV is "test", which would
// give React's development build (slower, with its double checks) instead.
export async function buildPages(outDir: string): Promise<void> {
  const was = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({
      root: join(__dirname, '..', '..'),
      mode: 'production',
      logLevel: 'silent',
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    if (was === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = was;
  }
}

declare module 'vitest' {
  export interface ProvidedContext {
    pagesOrigin: string;
    pagesDir: string;
  }
}

export default async function setup(project: TestProject) {
  const dir = await mkdtemp(join(tmpdir(), 'qln-till-pages-'));
  await buildPages(dir);
  const server = await servePages(dir);
  project.provide('pagesOrigin', `http://127.0.0.1:${(server.address() as AddressInfo).port}`);
  project.provide('pagesDir', dir);
  return async () => {
    server.closeAllConnections();
    await new Promise<void>((resolve) => server.close(() => resolve()));
    await rm(dir, { recursive: true, force: true });
  };
}
