import { defineConfig } from 'vitest/config';
import { routePages } from './build/routePages';
import { pageRoutes } from './src/app/routes';

export default defineConfig({
  base: '/',
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: 'page.html',
      onwarn(warning, warn) {
        // the libraries' "use client" markers mean nothing to a page bundle
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  plugins: [routePages('page.html', pageRoutes)],
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'test/**/*.test.{ts,tsx}'],
    setupFiles: ['test/setup.ts'],
    globalSetup: ['test/pages/serve.ts'],
    // Last guards, long enough for Chromium on a loaded two-core machine.
    testTimeout: 120000,
    hookTimeout: 120000,
  },
});
