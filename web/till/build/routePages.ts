import type { OutputAsset, OutputBundle } from 'rollup';
import type { Plugin } from 'vite';
import type { PageRoute } from '../src/app/routes';

const INLINE_SCRIPT = /<script\b(?![^>]*\bsrc=)[^>]*>\s*\S/i;

export const FONT_CLASSES = 'font-manrope font-oswald';
export const THEME_COLOUR = '#05cc6f';

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** What the built template loads: its style sheets, entry script, preloaded modules. */
export interface PageAssets {
  styles: string[];
  scripts: string[];
  modulePreloads: string[];
  fonts: string[];
}

export function templateAssets(template: string, fonts: string[] = []): PageAssets {
  const attr = (tag: string, name: string) => new RegExp(`\\b${name}="([^"]+)"`).exec(tag)?.[1] ?? '';
  const tags = (pattern: RegExp) => [...template.matchAll(pattern)].map((m) => m[0]);
  return {
    styles: tags(/<link\b[^>]*rel="stylesheet"[^>]*>/g).map((t) => attr(t, 'href')),
    scripts: tags(/<script\b[^>]*\bsrc="[^"]+"[^>]*>/g).map((t) => attr(t, 'src')),
    modulePreloads: tags(/<link\b[^>]*rel="modulepreload"[^>]*>/g).map((t) => attr(t, 'href')),
    fonts,
  };
}

/** The document head, in the order every exported page keeps. */
export function documentHead(title: string, assets: PageAssets): string {
  return [
    '<meta charset="utf-8"/>',
    '<meta name="viewport" content="width=device-width, initial-scale=1"/>',
    ...assets.fonts.map((f) => `<link rel="preload" href="${f}" as="font" type="font/woff2" crossorigin=""/>`),
    ...assets.styles.map((s) => `<link rel="stylesheet" href="${s}"/>`),
    ...assets.modulePreloads.map((m) => `<link rel="modulepreload" href="${m}" crossorigin=""/>`),
    ...assets.scripts.map((s) => `<script type="module" src="${s}" async="" crossorigin=""></script>`),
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

// Turns the one built document into one document per route, each with its
// first rendering. The pages run under a policy that admits only hashed
// inline scripts, so any inline script in the output fails the build rather
// than a till at run time.
export function pageDocuments(
  template: string,
  routes: readonly PageRoute[],
  render: (path: string) => string = () => '',
  fonts: string[] = [],
): Map<string, string> {
  if (INLINE_SCRIPT.test(template)) throw new Error('built page holds an inline script');
  if (!/<title>[^<]*<\/title>/.test(template)) throw new Error('built page has no title');
  const assets = templateAssets(template, fonts);
  const out = new Map<string, string>();
  for (const route of routes) {
    const body = render(route.path);
    const html =
      `<!DOCTYPE html><html lang="en" class="${FONT_CLASSES}"><head>${documentHead(route.title, assets)}</head>` +
      `<body><div id="root">${body}</div></body></html>`;
    if (INLINE_SCRIPT.test(html)) throw new Error(`${route.path}: first rendering holds an inline script`);
    out.set(`${route.path.replace(/^\//, '')}/index.html`, html);
  }
  return out;
}

function fontFiles(bundle: OutputBundle): string[] {
  return Object.keys(bundle)
    .filter((name) => name.endsWith('.woff2'))
    .sort()
    .map((name) => `/${name}`);
}

type Renderer = (path: string) => string;

export function routePages(
  templateName: string,
  routes: readonly PageRoute[],
  loadRenderer: () => Promise<{ renderer: Renderer; close(): Promise<void> }>,
): Plugin {
  return {
    name: 'quillon-route-pages',
    apply: 'build',
    enforce: 'post',
    async generateBundle(_options, bundle) {
      const asset = bundle[templateName] as OutputAsset | undefined;
      if (!asset || asset.type !== 'asset') this.error(`missing ${templateName} in the build`);
      const source = typeof asset.source === 'string' ? asset.source : new TextDecoder().decode(asset.source);
      delete bundle[templateName];
      const { renderer, close } = await loadRenderer();
      try {
        for (const [fileName, html] of pageDocuments(source, routes, renderer, fontFiles(bundle))) {
          this.emitFile({ type: 'asset', fileName, source: html });
        }
      } finally {
        await close();
      }
    },
  };
}
