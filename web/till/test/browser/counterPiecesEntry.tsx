// The search box, till chip and duty line on a bare page, as the counter shows
// them, over a stand-in store seeded by the test.
import '../../src/app/fonts.css';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { DutyContext } from '../../src/components/layouts/duty';
import { DutyLine, ProductSearch, TillStatusChip } from '../../src/features/search';
import type { SearchResult } from '../../src/lib/catalogue';
import { AuthProvider, sessionStore } from '../../src/lib/session';
import { installFakeShell } from '../fakeShell';
import { makeSession } from '../sessions';

declare global {
  interface Window {
    qlnSeed: Record<string, unknown>;
    qlnPicks: { id: string; source: string }[];
  }
}

installFakeShell({ cache: window.qlnSeed });
sessionStore.set({ session: makeSession(), locked: false, keep: false });
window.qlnPicks = [];

function Counter() {
  const search = useRef<HTMLInputElement>(null);
  const [last, setLast] = useState('');
  // The counter's own key: F2 focuses the search field.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'F2') return;
      e.preventDefault();
      search.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  const onPick = (product: SearchResult, source: string) => {
    window.qlnPicks.push({ id: product.id, source });
    setLast(`${product.genericName} (${source})`);
  };
  return (
    <DutyContext.Provider value={{ show: true, canSignOn: true, signOn: () => {} }}>
      <DutyLine />
      <main style={{ padding: 24, display: 'grid', gap: 16, maxWidth: 860 }}>
        <header style={{ display: 'flex', alignItems: 'center', gap: 16 }}>
          <h1 style={{ margin: 0, fontFamily: 'var(--font-display)' }}>Point of Sale</h1>
          <TillStatusChip />
        </header>
        <ProductSearch
          counter
          pomLocked
          controlledNeedsRx
          branchId="b1"
          placeholder="Scan a barcode, or enter a product name"
          shortcut="F2"
          inputRef={search}
          onPick={onPick}
        />
        <p id="last-pick">{last}</p>
        <button type="button">Somewhere else</button>
      </main>
    </DutyContext.Provider>
  );
}

const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
createRoot(document.getElementById('root')!).render(
  <QueryClientProvider client={client}>
    <AuthProvider>
      <Counter />
    </AuthProvider>
  </QueryClientProvider>,
);
