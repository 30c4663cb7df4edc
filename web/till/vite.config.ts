import { defineConfig } from 'vitest/config';
import { loadPrerender } from './build/prerender';
import { routePages } from './build/routePages';
import { pageRoutes } from './src/app/routes';

// The four shared style sheets: fonts, design tokens, the UI kit, the frame and pages.
function styleSheet(id: string): string | undefined {
  if (!id.endsWith('.css')) return undefined;
  if (id.endsWith('/app/fonts.css')) return 'fonts';
  if (id.endsWith('/components/ui/theme.css')) return 'theme';
  if (id.includes('/components/ui/')) return 'kit';
  return 'pages';
}

export default defineConfig({
  base: '/',
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      input: 'page.html',
      output: { manualChunks: styleSheet },
      onwarn(warning, warn) {
        // the libraries' "use client" markers mean nothing to a page bundle
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  plugins: [routePages('page.html', pageRoutes, () => loadPrerender(__dirname))],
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
