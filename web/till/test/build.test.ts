// @vitest-environment node
// The built pages: one document per route, loading only external scripts, so
// they run under the pages' policy (scripts from 'self' or hashed only).
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { pageDocument } from '../build/routePages';
import { pageModuleName, pageRoutes } from '../src/app/routes';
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
    } else if (path === '/locked') {
      // the locked page shows nothing until it knows the session
      expect(body).toBe('<div class="toasts" aria-live="polite"></div>');
    } else {
      expect(body).toMatch(/<main\b[\s\S]*<div class="toasts" aria-live="polite"><\/div>$/);
    }
  });
});

// The head of every exported document, element by element; its own script
// and that script's module preloads stand at SCRIPTS.
const SCRIPTS = 'the page’s scripts';
const HEAD = [
  'meta charset=utf-8',
  'meta viewport=width=device-width, initial-scale=1',
  'link preload font /assets/manrope-latin-wght-normal-*.woff2',
  'link preload font /assets/oswald-latin-wght-normal-*.woff2',
  'link stylesheet /assets/fonts-*.css',
  'link stylesheet /assets/theme-*.css',
  'link stylesheet /assets/kit-*.css',
  'link stylesheet /assets/pages-*.css',
  SCRIPTS,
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

// The chunks a built script imports statically ("import … from" and bare
// "import"), not those it may load later with import().
function importsOf(code: string): string[] {
  return [...code.matchAll(/\bimport\s*(?:[\w$*{}\s,]*?\bfrom\s*)?"\.\/([^"]+\.js)"/g)].map((m) => `/assets/${m[1]}`);
}

describe('a script per route', () => {
  const documentScripts = async (path: string) => {
    const html = await readFile(join(outDir, path, 'index.html'), 'utf8');
    const script = /<script type="module" src="([^"]+)"/.exec(html)?.[1] ?? '';
    const preloads = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)"/g)].map((m) => m[1]);
    return { script, preloads };
  };
  const closure = async (script: string) => {
    const seen = new Set<string>();
    const visit = async (file: string) => {
      for (const imported of importsOf(await readFile(join(outDir, file), 'utf8'))) {
        if (seen.has(imported)) continue;
        seen.add(imported);
        await visit(imported);
      }
    };
    await visit(script);
    return seen;
  };

  it('loads its own script and preloads exactly the chunks that script imports', async () => {
    const scripts = new Set<string>();
    for (const route of pageRoutes) {
      const { script, preloads } = await documentScripts(route.path);
      expect(script).toMatch(new RegExp(`^/assets/${pageModuleName(route.path)}-[\\w-]{8}\\.js$`));
      scripts.add(script);
      expect(new Set(preloads)).toEqual(await closure(script));
      expect(preloads).toHaveLength(new Set(preloads).size);
    }
    expect(scripts.size).toBe(pageRoutes.length);
  });

  it('loads no other route’s page', async () => {
    for (const route of pageRoutes) {
      const { script, preloads } = await documentScripts(route.path);
      const loaded = [script, ...preloads];
      for (const other of pageRoutes.filter((r) => r !== route)) {
        const page = new RegExp(`^/assets/${pageModuleName(other.path)}-[\\w-]{8}\\.js$`);
        expect(
          loaded.filter((f) => page.test(f)),
          `${route.path} loads ${other.path}`,
        ).toEqual([]);
      }
    }
  });
});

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
          head: [...doc.head.children].flatMap((el) => {
            const a = (n: string) => el.getAttribute(n);
            if (el.tagName === 'META')
              return a('charset') ? `meta charset=${a('charset')}` : `meta ${a('name')}=${a('content')}`;
            if (el.tagName === 'TITLE') return 'title';
            if (el.tagName === 'SCRIPT')
              return `script ${a('type')}${el.hasAttribute('async') ? ' async' : ''} ${a('crossorigin') ?? ''}`;
            if (a('rel') === 'modulepreload') return [];
            return ['link', a('rel'), a('as'), hashless(a('href'))].filter(Boolean).join(' ');
          }),
        };
      }, html);
      expect(seen).toEqual({
        lang: 'en',
        classes: 'font-manrope font-oswald',
        title: route.title,
        head: HEAD.map((e) => (e === SCRIPTS ? 'script module async ' : e)),
      });
      // the module preloads come just before the script that needs them
      expect(html).toMatch(
        /(<link rel="modulepreload" href="[^"]+" crossorigin=""\/>)*<script type="module" src="[^"]+" async="" crossorigin=""><\/script><meta name="theme-color"/,
      );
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

  it('load every route with no policy violation; guarded ones and the locked page send a till with no session to /sign-in', async () => {
    const till = await pages.open('/__blank', { offline: true });
    for (const route of pageRoutes) {
      await till.goto(route.path);
      // the locked page, like a guarded one, sends a till with no session to /sign-in
      const toSignIn = route.guarded || route.path === '/locked';
      if (toSignIn) await till.page.waitForURL('**/sign-in');
      await till.page.waitForSelector('main');
      const shown = toSignIn ? pageRoutes.find((r) => r.path === '/sign-in')! : route;
      expect(await till.page.title()).toBe(shown.title);
    }
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
    // some twenty document loads in one browser
  }, 240_000);
});

describe('pageDocument', () => {
  const route = { path: '/pos/pay', title: 'Take Payment · Quillon Pharmacy', guarded: true };
  const assets = { styles: ['/assets/pages-x.css'], script: '/assets/pos-pay-x.js', modulePreloads: [], fonts: [] };

  it('writes the route with its title, its script and its first rendering', () => {
    const html = pageDocument(route, assets, '<main>/pos/pay</main>');
    expect(html).toContain('<title>Take Payment · Quillon Pharmacy</title>');
    expect(html).toContain('<script type="module" src="/assets/pos-pay-x.js" async="" crossorigin=""></script>');
    expect(html).toContain('<div id="root"><main>/pos/pay</main></div>');
  });

  it('refuses a first rendering that holds an inline script', () => {
    expect(() => pageDocument(route, assets, '<script>boot()</script>')).toThrow(/inline script/);
  });
});
