// The first rendering of a page, made at build time: guarded pages give only
// the waiting block and the toast region, since the session is not known yet.
import { renderToString } from 'react-dom/server';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { Providers } from './Providers';
import { appRoutes, loadPage } from './router';

export async function renderPage(path: string): Promise<string> {
  const router = createMemoryRouter(appRoutes(path, await loadPage(path)), { initialEntries: [path] });
  return renderToString(
    <Providers>
      <RouterProvider router={router} />
    </Providers>,
  );
}
