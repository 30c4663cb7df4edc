import { join } from 'node:path';
import type { OutputBundle, OutputChunk } from 'rollup';
import type { Plugin } from 'vite';
import { pageModuleName, type PageRoute } from '../src/app/routes';

const INLINE_SCRIPT = /<script\b(?![^>]*\bsrc=)[^>]*>\s*\S/i;

export const FONT_CLASSES = 'font-manrope font-oswald';
export const THEME_COLOUR = '#05cc6f';
/** The four shared style sheets, in the order every document links them. */
export const STYLE_SHEETS = ['fonts', 'theme', 'kit', 'pages'] as const;

// Each route's script is a module of its own that draws its page.
const ENTRY = 'virtual:quillon-page';

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** What one document loads: the shared style sheets and fonts, its script and the modules that script imports. */
export interface PageAssets {
  styles: string[];
  script: string;
  modulePreloads: string[];
  fonts: string[];
}

/** The document head, in the order every exported page keeps. */
export function documentHead(title: string, assets: PageAssets): string {
  return [
    '<meta charset="utf-8"/>',
    '<meta name="viewport" content="width=device-width, initial-scale=1"/>',
    ...assets.fonts.map((f) => `<link rel="preload" href="${f}" as="font" type="font/woff2" crossorigin=""/>`),
    ...assets.styles.map((s) => `<link rel="stylesheet" href="${s}"/>`),
    ...assets.modulePreloads.map((m) => `<link rel="modulepreload" href="${m}" crossorigin=""/>`),
    `<script type="module" src="${assets.script}" async="" crossorigin=""></script>`,
    `<meta name="theme-color" content="${THEME_COLOUR}"/>`,
    `<title>${escapeHtml(title)}</title>`,
    '<meta name="application-name" content="Quillon Pharmacy"/>',
    '<link rel="manifest" href="/manifest.webmanifest"/>',
    '<meta name="mobile-web-app-capable" content="yes"/>',
    '<meta name="apple-mobile-web-app-title" content="Quillon"/>',
    '<meta name="apple-mobile-web-app-status-bar-style" content="default"/>',
    '<link rel="icon" href="/icons/icon-192.png"/>',
    '<link rel="apple-touch-icon" href="/icons/icon-192.png"/>',
  ].join('');
}

// The pages run under a policy that admits only scripts from the program
// itself, so an inline script in a first rendering fails the build rather
// than a till at run time.
export function pageDocument(route: PageRoute, assets: PageAssets, body: string): string {
  if (INLINE_SCRIPT.test(body)) throw new Error(`${route.path}: first rendering holds an inline script`);
  return (
    `<!DOCTYPE html><html lang="en" class="${FONT_CLASSES}"><head>${documentHead(route.title, assets)}</head>` +
    `<body><div id="root">${body}</div></body></html>`
  );
}

/** The Rollup inputs: one script per route, named for its page module. */
export function pageEntries(routes: readonly PageRoute[]): Record<string, string> {
  return Object.fromEntries(routes.map((r) => [pageModuleName(r.path), `${ENTRY}${r.path}`]));
}

/** Every chunk `entry` imports statically, directly or through another, in the order they are first met. */
export function staticImports(entry: OutputChunk, bundle: OutputBundle): string[] {
  const seen = new Set<string>();
  const visit = (chunk: OutputChunk) => {
    for (const name of chunk.imports) {
      if (seen.has(name)) continue;
      seen.add(name);
      const imported = bundle[name];
      if (imported?.type === 'chunk') visit(imported);
    }
  };
  visit(entry);
  return [...seen];
}

function sharedAssets(bundle: OutputBundle) {
  const names = Object.keys(bundle).sort();
  const styles = STYLE_SHEETS.map((sheet) => {
    const found = names.filter((n) => n.endsWith('.css') && n.startsWith(`assets/${sheet}-`));
    if (found.length !== 1) throw new Error(`the build has ${found.length} "${sheet}" style sheets, not one`);
    return `/${found[0]}`;
  });
  const extra = names.filter((n) => n.endsWith('.css')).length - styles.length;
  if (extra !== 0) throw new Error(`the build has ${extra} style sheets besides the four shared ones`);
  return { styles, fonts: names.filter((n) => n.endsWith('.woff2')).map((n) => `/${n}`) };
}

type Renderer = (path: string) => Promise<string>;

/**
 * Builds one script per route and writes each route as "<route>/index.html":
 * its first rendering, the shared style sheets, its own script and, as module
 * preloads, only the chunks that script imports.
 */
export function routePages(
  root: string,
  routes: readonly PageRoute[],
  loadRenderer: () => Promise<{ renderer: Renderer; close(): Promise<void> }>,
): Plugin {
  const prefix = `\0${ENTRY}`;
  return {
    name: 'quillon-route-pages',
    apply: 'build',
    enforce: 'post',
    resolveId(id) {
      return id.startsWith(`${ENTRY}/`) ? `\0${id}` : undefined;
    },
    load(id) {
      if (!id.startsWith(`${prefix}/`)) return undefined;
      const path = id.slice(prefix.length);
      const page = join(root, 'src/app/pages', `${pageModuleName(path)}.tsx`);
      return [
        `import { startPage } from ${JSON.stringify(join(root, 'src/app/main.tsx'))};`,
        `import * as page from ${JSON.stringify(page)};`,
        `startPage(${JSON.stringify(path)}, page);`,
      ].join('\n');
    },
    async generateBundle(_options, bundle) {
      const shared = sharedAssets(bundle);
      const { renderer, close } = await loadRenderer();
      try {
        for (const route of routes) {
          const entry = Object.values(bundle).find(
            (c): c is OutputChunk => c.type === 'chunk' && c.isEntry && c.facadeModuleId === `${prefix}${route.path}`,
          );
          if (!entry) this.error(`no script for ${route.path} in the build`);
          const assets: PageAssets = {
            ...shared,
            script: `/${entry.fileName}`,
            modulePreloads: staticImports(entry, bundle).map((name) => `/${name}`),
          };
          const fileName = `${route.path.replace(/^\//, '')}/index.html`;
          this.emitFile({ type: 'asset', fileName, source: pageDocument(route, assets, await renderer(route.path)) });
        }
      } finally {
        await close();
      }
    },
  };
}
