// On the receipt of a sale, keys typed outside any field are the next
// customer's first scan: its Enter carries them to the counter and starts the
// next sale, instead of pressing the focused button. Enter alone keeps its own
// meaning ("New Sale" has the focus).
import { useEffect, useLayoutEffect, useRef } from 'react';
import { modalOver } from '../../components/ui';
import { carryScan } from '../../lib/catalogue/carriedScan';

const TYPING = 'input, textarea, select, [contenteditable="true"]';

export function useNextSaleScan(startNextSale: () => void): void {
  const start = useRef(startNextSale);
  useEffect(() => {
    start.current = startNextSale;
  });
  // before the page is first painted, so the first key of a scan is not lost
  useLayoutEffect(() => {
    let typed = '';
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      // keys in a field, or while a dialog is open over the page, are not a scan
      if (modalOver() || (event.target instanceof Element && event.target.closest(TYPING))) return;
      if (event.key === 'Enter' && typed.trim() !== '') {
        event.preventDefault();
        carryScan(typed);
        typed = '';
        start.current();
      } else if (event.key.length === 1) {
        typed += event.key;
      } else if (event.key !== 'Shift') {
        // Tab, an arrow, Escape: what was typed so far was not a scan
        typed = '';
      }
    };
    // capture: seen before the focused button takes the Enter
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);
}
