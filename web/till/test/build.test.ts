// @vitest-environment node
// The built pages: one document per route, loading only external scripts, so
// they run under the pages' policy (scripts from 'self' or hashed only).
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { build } from 'vite';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './browser/chromium';
import { pageDocuments } from '../build/routePages';
import { pageRoutes } from '../src/app/routes';

const root = join(__dirname, '..');
let outDir = '';
let files: string[] = [];

async function walk(dir: string): Promise<string[]> {
  const entries = await readdir(dir, { withFileTypes: true });
  const nested = await Promise.all(entries.map((e) => (e.isDirectory() ? walk(join(dir, e.name)) : [join(dir, e.name)])));
  return nested.flat();
}

beforeAll(async () => {
  outDir = await mkdtemp(join(tmpdir(), 'qln-till-dist-'));
  await build({ root, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  files = (await walk(outDir)).map((f) => `/${relative(outDir, f)}`).sort();
}, 120_000);
afterAll(() => rm(outDir, { recursive: true, force: true }));

describe('the built pages', () => {
  it('has one document per route and none at the root', () => {
    const html = files.filter((f) => f.endsWith('.html'));
    expect(html).toEqual(pageRoutes.map((r) => `${r.path}/index.html`).sort());
    expect(html).toHaveLength(12);
  });

  it('titles each document and loads its code from files only', async () => {
    for (const route of pageRoutes) {
      const html = await readFile(join(outDir, route.path, 'index.html'), 'utf8');
      expect(html).toContain(`<title>${route.title}</title>`);
      const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
      expect(scripts.length).toBeGreaterThan(0);
      for (const [, attributes, body] of scripts) {
        expect(body.trim()).toBe('');
        const src = /src="([^"]+)"/.exec(attributes)?.[1];
        expect(src && files.includes(src)).toBe(true);
      }
      expect(html).not.toMatch(/\son[a-z]+=/i);
      expect(html).not.toMatch(/javascript:/i);
    }
  });
});

// The pages' policy before the program adds script hashes (it adds, never removes).
const POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";

function serveUnderPolicy(dir: string): Promise<Server> {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname).replace(/\/$/, '');
    for (const candidate of [path, `${path}/index.html`]) {
      try {
        const body = await readFile(join(dir, candidate));
        const html = candidate.endsWith('.html');
        res.writeHead(200, {
          'Content-Type': html ? 'text/html' : candidate.endsWith('.js') ? 'text/javascript' : 'application/octet-stream',
          ...(html ? { 'Content-Security-Policy': POLICY } : {}),
        });
        res.end(body);
        return;
      } catch {
        // next candidate
      }
    }
    res.writeHead(404).end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

describe('the built pages in Chromium under the pages’ policy', () => {
  it('render every route with no policy violation', async () => {
    const server = await serveUnderPolicy(outDir);
    const browser = await launchChromium();
    try {
      const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
      const page = browser.context.pages()[0] ?? (await browser.context.newPage());
      const violations: string[] = [];
      await page.exposeFunction('qlnViolation', (text: string) => violations.push(text));
      await page.addInitScript(() => {
        document.addEventListener('securitypolicyviolation', (e) =>
          (window as unknown as { qlnViolation: (t: string) => void }).qlnViolation(`${e.violatedDirective} ${e.blockedURI}`),
        );
      });
      for (const route of pageRoutes) {
        await page.goto(origin + route.path);
        await page.waitForSelector('h1');
        expect(await page.title()).toBe(route.title);
        expect(await page.textContent('h1')).toBe(route.title.replace(' · Quillon Pharmacy', ''));
      }
      expect(violations).toEqual([]);
    } finally {
      await browser.close();
      server.closeAllConnections();
      server.close();
    }
  });
});

describe('pageDocuments', () => {
  const template = '<html><head><title>x</title><script type="module" src="/assets/a.js"></script></head></html>';

  it('writes each route as <route>/index.html with its title', () => {
    const docs = pageDocuments(template, [{ path: '/pos/pay', title: 'Take Payment · Quillon Pharmacy' }]);
    expect([...docs.keys()]).toEqual(['pos/pay/index.html']);
    expect(docs.get('pos/pay/index.html')).toContain('<title>Take Payment · Quillon Pharmacy</title>');
  });

  it('refuses a page with an inline script', () => {
    expect(() => pageDocuments(template.replace('</head>', '<script>boot()</script></head>'), pageRoutes)).toThrow(/inline script/);
  });
});
