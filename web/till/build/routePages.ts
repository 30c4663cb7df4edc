import type { Plugin } from 'vite';
import type { OutputAsset } from 'rollup';
import type { PageRoute } from '../src/app/routes';

const INLINE_SCRIPT = /<script\b(?![^>]*\bsrc=)[^>]*>\s*\S/i;

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Turns the one built document into one document per route. The pages run
// under a policy that admits only hashed inline scripts, so any inline script
// in the output fails the build rather than a till at run time.
export function pageDocuments(template: string, routes: readonly PageRoute[]): Map<string, string> {
  if (INLINE_SCRIPT.test(template)) throw new Error('built page holds an inline script');
  if (!/<title>[^<]*<\/title>/.test(template)) throw new Error('built page has no title');
  const out = new Map<string, string>();
  for (const route of routes) {
    const file = `${route.path.replace(/^\//, '')}/index.html`;
    out.set(file, template.replace(/<title>[^<]*<\/title>/, `<title>${escapeHtml(route.title)}</title>`));
  }
  return out;
}

export function routePages(templateName: string, routes: readonly PageRoute[]): Plugin {
  return {
    name: 'quillon-route-pages',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      const asset = bundle[templateName] as OutputAsset | undefined;
      if (!asset || asset.type !== 'asset') this.error(`missing ${templateName} in the build`);
      const source = typeof asset.source === 'string' ? asset.source : new TextDecoder().decode(asset.source);
      delete bundle[templateName];
      for (const [fileName, html] of pageDocuments(source, routes)) {
        this.emitFile({ type: 'asset', fileName, source: html });
      }
    },
  };
}
