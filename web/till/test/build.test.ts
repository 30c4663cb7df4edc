// @vitest-environment node
// The built pages: one document per route, loading only external scripts, so
// they run under the pages' policy (scripts from 'self' or hashed only).
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { pageDocuments } from '../build/routePages';
import { pageRoutes } from '../src/app/routes';
import { pagesForSuite } from './pages/harness';

let outDir = '';
let files: string[] = [];

async function walk(dir: string): Promise<string[]> {
  const entries = await readdir(dir, { withFileTypes: true });
  const nested = await Promise.all(
    entries.map((e) => (e.isDirectory() ? walk(join(dir, e.name)) : [join(dir, e.name)])),
  );
  return nested.flat();
}

beforeAll(async () => {
  outDir = inject('pagesDir');
  files = (await walk(outDir)).map((f) => `/${relative(outDir, f)}`).sort();
});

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

describe('the built pages in Chromium under the pages’ policy', () => {
  const pages = pagesForSuite();

  it('render every route with no policy violation', async () => {
    const till = await pages.open('/__blank');
    for (const route of pageRoutes) {
      await till.goto(route.path);
      await till.page.waitForSelector('h1');
      expect(await till.page.title()).toBe(route.title);
      expect(await till.page.textContent('h1')).toBe(route.title.replace(' · Quillon Pharmacy', ''));
    }
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  }, 120_000);
});

describe('pageDocuments', () => {
  const template = '<html><head><title>x</title><script type="module" src="/assets/a.js"></script></head></html>';

  it('writes each route as <route>/index.html with its title', () => {
    const docs = pageDocuments(template, [
      { path: '/pos/pay', title: 'Take Payment · Quillon Pharmacy', guarded: true },
    ]);
    expect([...docs.keys()]).toEqual(['pos/pay/index.html']);
    expect(docs.get('pos/pay/index.html')).toContain('<title>Take Payment · Quillon Pharmacy</title>');
  });

  it('refuses a page with an inline script', () => {
    expect(() => pageDocuments(template.replace('</head>', '<script>boot()</script></head>'), pageRoutes)).toThrow(
      /inline script/,
    );
  });
});
