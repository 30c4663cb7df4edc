// Loads the pages' first-rendering module in a Vite SSR server for the build.
import { createServer } from 'vite';

export async function loadPrerender(root: string) {
  const server = await createServer({
    root,
    configFile: false,
    logLevel: 'silent',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, ws: false },
    esbuild: { jsx: 'automatic' },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const module = (await server.ssrLoadModule('/src/app/prerender.tsx')) as {
      renderPage(path: string): Promise<string>;
    };
    return { renderer: module.renderPage, close: () => server.close() };
  } catch (error) {
    await server.close();
    throw error;
  }
}
