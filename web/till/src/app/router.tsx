// The route tree: the root layout (page-error boundary, service-worker
// attempt) around every page; guarded pages inside the session guard; the
// not-found screen for any other address. Each document carries its own page;
// the others load when the client router goes to them.
import { useEffect, type ComponentType } from 'react';
import { Outlet, useLocation, type LoaderFunction, type RouteObject } from 'react-router';
import { NotFound } from './NotFound';
import { RequireSession, ShellWait } from './RequireSession';
import { RootErrorBoundary } from './RootError';
import { pageModuleName, pageRoutes, type PageRoute } from './routes';

export const SERVICE_WORKER_PATH = '/sw.js';

/** What a module under pages/ gives its route. */
export interface PageModule {
  Page: ComponentType;
  /** What the page reads before its first rendering; it shows the waiting block meanwhile. */
  loader?: LoaderFunction;
}

const pageModules = import.meta.glob<PageModule>(['./pages/*.tsx', '!./pages/*.test.tsx']);

export function loadPage(path: string): Promise<PageModule> {
  const load = pageModules[`./pages/${pageModuleName(path)}.tsx`];
  if (!load) throw new Error(`no page module for ${path}`);
  return load();
}

// The asset table holds no worker script, so on local pages the attempt
// fails (the launcher page is answered) and no worker ever runs.
function useServiceWorker() {
  const { pathname, search } = useLocation();
  useEffect(() => {
    const sw = globalThis.navigator?.serviceWorker;
    if (!sw) return;
    const register = () => void sw.register(SERVICE_WORKER_PATH, { scope: '/', type: 'module' }).catch(() => {});
    if (document.readyState === 'complete') register();
    else {
      globalThis.addEventListener('load', register, { once: true });
      return () => globalThis.removeEventListener('load', register);
    }
  }, []);
  useEffect(() => {
    const worker = globalThis.navigator?.serviceWorker?.controller;
    if (worker && globalThis.navigator.onLine) worker.postMessage({ type: 'CACHE_URL', url: pathname + search });
  }, [pathname, search]);
}

function RootLayout() {
  useServiceWorker();
  const { pathname } = useLocation();
  return (
    <RootErrorBoundary key={pathname}>
      <Outlet />
    </RootErrorBoundary>
  );
}

function pageRoute(route: PageRoute, { Page, loader }: PageModule) {
  return {
    element: route.guarded ? (
      <RequireSession>
        <Page />
      </RequireSession>
    ) : (
      <Page />
    ),
    ...(loader && { loader, HydrateFallback: ShellWait }),
  };
}

/** The routes, with the page of `path` at hand and every other page loaded when it is first needed. */
export function appRoutes(path: string, page: PageModule): RouteObject[] {
  return [
    {
      element: <RootLayout />,
      children: [
        ...pageRoutes.map((route) =>
          route.path === path
            ? { path: route.path, ...pageRoute(route, page) }
            : { path: route.path, lazy: async () => pageRoute(route, await loadPage(route.path)) },
        ),
        { path: '*', element: <NotFound /> },
      ],
    },
  ];
}
