// Whether a modal layer is open over an element: keys and scans meant for
// the page underneath must not reach it while one is.
const MODAL = '[role="dialog"][aria-modal="true"]';

/** True while a modal layer is open that does not hold `element` (any modal when none is given). */
export function modalOver(element?: Element | null): boolean {
  if (typeof document === 'undefined') return false;
  return [...document.querySelectorAll(MODAL)].some((modal) => !element || !modal.contains(element));
}

/** Settles once no modal layer is open over `element`. */
export function whenNoModalOver(element?: Element | null): Promise<void> {
  if (!modalOver(element)) return Promise.resolve();
  return new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (modalOver(element)) return;
      watch.disconnect();
      resolve();
    });
    watch.observe(document.body, { childList: true, subtree: true });
  });
}
