import { defineConfig } from 'vitest/config';
import { loadPrerender } from './build/prerender';
import { pageEntries, routePages } from './build/routePages';
import { pageRoutes } from './src/app/routes';

// The four shared style sheets: fonts, design tokens, the UI kit, the frame and
// pages. The libraries every page runs go in chunks of their own, so that no
// script a page loads grows past what the till parses quickly.
function chunkOf(id: string): string | undefined {
  if (id.endsWith('.css')) {
    if (id.endsWith('/app/fonts.css')) return 'fonts';
    if (id.endsWith('/components/ui/theme.css')) return 'theme';
    if (id.includes('/components/ui/')) return 'kit';
    return 'pages';
  }
  const library = /\/node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(id)?.[1];
  // the renderer apart from React itself: each is a script of its own
  if (/\/node_modules\/react-dom\/(client\.js|cjs\/react-dom-client\.)/.test(id)) return 'react-dom';
  if (library === 'react' || library === 'react-dom' || library === 'scheduler') return 'react';
  if (library === 'react-router' || library === 'cookie' || library === 'set-cookie-parser') return 'router';
  if (library?.startsWith('@tanstack/')) return 'query';
  return undefined;
}

const FEATURE_INDEX = /\/src\/features\/[^/]+\/index\.ts$/;

export default defineConfig({
  base: '/',
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      input: pageEntries(pageRoutes),
      // A feature's index only passes names on: what a page takes none of
      // through it (another page of the feature, its libraries) stays out.
      treeshake: { moduleSideEffects: (id) => !FEATURE_INDEX.test(id) },
      output: { manualChunks: chunkOf },
      onwarn(warning, warn) {
        // the libraries' "use client" markers mean nothing to a page bundle
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  plugins: [routePages(__dirname, pageRoutes, () => loadPrerender(__dirname))],
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'test/**/*.test.{ts,tsx}'],
    benchmark: { include: ['bench/**/*.bench.ts'] },
    setupFiles: ['test/setup.ts'],
    globalSetup: ['test/pages/serve.ts'],
    // Last guards, long enough for Chromium on a loaded two-core machine.
    testTimeout: 120000,
    hookTimeout: 120000,
    // what a page shows may take seconds to come on such a machine
    expect: { poll: { timeout: 30000 } },
  },
});
