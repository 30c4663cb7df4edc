import './fonts.css';
import '../components/ui/theme.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { guardHeldKeys } from '../lib/keys';
import { Providers } from './Providers';
import { appRoutes, type PageModule } from './router';
import './app.css';

/** Draws the document's own page: each route's script calls this with its page. */
export function startPage(path: string, page: PageModule) {
  // before the page's own listeners, so that it sees every key first
  guardHeldKeys();
  const router = createBrowserRouter(appRoutes(path, page));
  // The script loads asynchronously, so the document may still be parsing.
  const mount = () => {
    const root = document.getElementById('root');
    if (!root) return;
    createRoot(root).render(
      <StrictMode>
        <Providers>
          <RouterProvider router={router} />
        </Providers>
      </StrictMode>,
    );
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', mount, { once: true });
  else mount();
}
