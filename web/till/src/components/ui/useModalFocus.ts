import { useEffect, useRef, type RefObject } from 'react';
import { firstFocusTarget } from './focus';

/**
 * While open: focus moves to the first field, button or link inside the
 * root (the fallback when there is none), and goes back on close to what
 * had it before, or to `returnTo` when given.
 */
export function useModalFocus(
  open: boolean,
  root: RefObject<HTMLElement | null>,
  options: { fallback?: RefObject<HTMLElement | null>; returnTo?: RefObject<HTMLElement | null> } = {},
): void {
  const { fallback, returnTo } = options;
  const before = useRef<Element | null>(null);
  useEffect(() => {
    if (!open) return;
    before.current = document.activeElement;
    const back = returnTo?.current ?? null;
    const el = root.current;
    const target = (el && firstFocusTarget(el)) ?? fallback?.current ?? el;
    target?.focus();
    return () => {
      const to = back ?? before.current;
      if (to instanceof HTMLElement && to.isConnected) to.focus();
    };
  }, [open, root, fallback, returnTo]);
}
