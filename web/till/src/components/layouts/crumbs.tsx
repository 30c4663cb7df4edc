// The breadcrumb trail a page sets; only the standard layout shows it.
import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';

const CrumbsContext = createContext<{ trail: readonly string[]; set: (trail: readonly string[]) => void }>({
  trail: [],
  set: () => {},
});

export function CrumbsProvider({ children }: { children: ReactNode }) {
  const [trail, set] = useState<readonly string[]>([]);
  return <CrumbsContext.Provider value={{ trail, set }}>{children}</CrumbsContext.Provider>;
}

export const useCrumbTrail = () => useContext(CrumbsContext).trail;

/** Sets the page's trail; cleared when the page goes. */
export function useCrumbs(trail: readonly string[]): void {
  const { set } = useContext(CrumbsContext);
  const key = JSON.stringify(trail);
  useEffect(() => {
    set(JSON.parse(key) as string[]);
    return () => set([]);
  }, [key, set]);
}
