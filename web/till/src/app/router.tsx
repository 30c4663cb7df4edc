// The route tree: the root layout (page-error boundary, service-worker
// attempt) around every page; guarded pages inside the session guard; the
// not-found screen for any other address.
import { useEffect } from 'react';
import { Outlet, useLocation, type RouteObject } from 'react-router';
import { NotFound } from './NotFound';
import { RequireSession, ShellWait } from './RequireSession';
import { RootErrorBoundary } from './RootError';
import { pageElements, pageLoaders } from './pages';
import { pageRoutes } from './routes';

export const SERVICE_WORKER_PATH = '/sw.js';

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

export function appRoutes(): RouteObject[] {
  return [
    {
      element: <RootLayout />,
      children: [
        ...pageRoutes.map((route): RouteObject => {
          const page = pageElements[route.path];
          const loader = pageLoaders[route.path];
          return {
            path: route.path,
            element: route.guarded ? <RequireSession>{page}</RequireSession> : page,
            ...(loader && { loader, HydrateFallback: ShellWait }),
          };
        }),
        { path: '*', element: <NotFound /> },
      ],
    },
  ];
}
