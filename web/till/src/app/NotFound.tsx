// The page framework's own screen for an address no route answers.
import { useEffect } from 'react';

export const NOT_FOUND_TITLE = '404: This page could not be found.';

export function NotFound() {
  useEffect(() => {
    document.title = NOT_FOUND_TITLE;
  }, []);
  return (
    <main className="not-found">
      <h1>404</h1>
      <h2>This page could not be found.</h2>
    </main>
  );
}
