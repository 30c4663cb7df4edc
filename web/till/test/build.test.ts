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

describe('the exported bodies', () => {
  it.each(pageRoutes.map((r) => [r.path, r.guarded] as const))('%s (guarded %s)', async (path, guarded) => {
    const html = await readFile(join(outDir, path, 'index.html'), 'utf8');
    const body = /<div id="root">([\s\S]*)<\/div><\/body>/.exec(html)?.[1] ?? '';
    if (guarded) {
      expect(body).toBe('<div class="shell-wait" aria-busy="true"></div><div class="toasts" aria-live="polite"></div>');
    } else {
      expect(body).toMatch(/^<main\b[\s\S]*<div class="toasts" aria-live="polite"><\/div>$/);
    }
  });
});

// The head of every exported document, element by element.
const HEAD = [
  'meta charset=utf-8',
  'meta viewport=width=device-width, initial-scale=1',
  'link preload font /assets/manrope-latin-wght-normal-*.woff2',
  'link preload font /assets/oswald-latin-wght-normal-*.woff2',
  'link stylesheet /assets/fonts-*.css',
  'link stylesheet /assets/theme-*.css',
  'link stylesheet /assets/kit-*.css',
  'link stylesheet /assets/pages-*.css',
  'script module async /assets/page-*.js',
  'meta theme-color=#05cc6f',
  'title',
  'meta application-name=Quillon Pharmacy',
  'link manifest /manifest.webmanifest',
  'meta mobile-web-app-capable=yes',
  'meta apple-mobile-web-app-title=Quillon',
  'meta apple-mobile-web-app-status-bar-style=default',
  'link icon /icons/icon-192.png',
  'link apple-touch-icon /icons/icon-192.png',
];

describe('the built pages in Chromium under the pages’ policy', () => {
  const pages = pagesForSuite();

  it('give every route its head in order, its title and the two fonts', async () => {
    const till = await pages.open('/__blank', { offline: true });
    for (const route of pageRoutes) {
      const response = await till.page.request.get(till.origin + route.path);
      await till.page.setContent('');
      const html = await response.text();
      const seen = await till.page.evaluate((text) => {
        const doc = new DOMParser().parseFromString(text, 'text/html');
        const hashless = (href: string | null) => (href ?? '').replace(/-[\w-]{8}\.(woff2|css|js)$/, '-*.$1');
        return {
          lang: doc.documentElement.lang,
          classes: doc.documentElement.className,
          title: doc.title,
          head: [...doc.head.children].map((el) => {
            const a = (n: string) => el.getAttribute(n);
            if (el.tagName === 'META')
              return a('charset') ? `meta charset=${a('charset')}` : `meta ${a('name')}=${a('content')}`;
            if (el.tagName === 'TITLE') return 'title';
            if (el.tagName === 'SCRIPT')
              return `script ${a('type')}${el.hasAttribute('async') ? ' async' : ''} ${hashless(a('src'))}`;
            return ['link', a('rel'), a('as'), hashless(a('href'))].filter(Boolean).join(' ');
          }),
        };
      }, html);
      expect(seen).toEqual({ lang: 'en', classes: 'font-manrope font-oswald', title: route.title, head: HEAD });
    }
    await till.goto('/offline');
    const fonts = await till.page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts]
        .filter((f) => f.status === 'loaded')
        .map((f) => f.family)
        .sort();
    });
    expect(fonts).toContain('Manrope Variable');
    expect(till.violations).toEqual([]);
  }, 120_000);

  it('load every route with no policy violation; guarded ones send a till with no session to /sign-in', async () => {
    const till = await pages.open('/__blank', { offline: true });
    for (const route of pageRoutes) {
      await till.goto(route.path);
      if (route.guarded) await till.page.waitForURL('**/sign-in');
      await till.page.waitForSelector('main');
      const shown = route.guarded ? pageRoutes.find((r) => r.path === '/sign-in')! : route;
      expect(await till.page.title()).toBe(shown.title);
    }
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
  }, 120_000);
});

describe('pageDocuments', () => {
  const template = '<html><head><title>x</title><script type="module" src="/assets/a.js"></script></head></html>';

  it('writes each route as <route>/index.html with its title and first rendering', () => {
    const docs = pageDocuments(
      template,
      [{ path: '/pos/pay', title: 'Take Payment · Quillon Pharmacy', guarded: true }],
      (path) => `<main>${path}</main>`,
    );
    expect([...docs.keys()]).toEqual(['pos/pay/index.html']);
    expect(docs.get('pos/pay/index.html')).toContain('<title>Take Payment · Quillon Pharmacy</title>');
    expect(docs.get('pos/pay/index.html')).toContain('<div id="root"><main>/pos/pay</main></div>');
  });

  it('refuses a first rendering that holds an inline script', () => {
    expect(() => pageDocuments(template, pageRoutes, () => '<script>boot()</script>')).toThrow(/inline script/);
  });

  it('refuses a page with an inline script', () => {
    expect(() => pageDocuments(template.replace('</head>', '<script>boot()</script></head>'), pageRoutes)).toThrow(
      /inline script/,
    );
  });
});
