// A scanner used on the payment page types its code into whatever has the
// focus ("Handed over" at first) and ends it with Enter, which would take the
// payment with the code as the cash. Its Enter is caught first: the code goes
// back to the counter, where the item joins this sale, as a cashier who scans
// an extra item expects. While a take is on its way the page stays, and the
// code waits for the next sale's counter.
import { useEffect, useRef } from 'react';
import { carryScan } from '../../lib/catalogue/carriedScan';
import { parseGs1 } from '../../lib/catalogue/parseGs1';
import { scanBursts } from '../../lib/catalogue/scanBurst';

export function usePayScan(backToSale: () => void, taking: () => boolean): void {
  const hooks = useRef({ backToSale, taking });
  useEffect(() => {
    hooks.current = { backToSale, taking };
  });
  useEffect(() => {
    const bursts = scanBursts();
    const onKeyDown = (event: KeyboardEvent) => {
      const scanned = bursts.key({
        key: event.key,
        at: event.timeStamp,
        repeat: event.repeat,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
      });
      // Only a whole barcode is carried: a burst that caught a code's tail (its
      // first keys came slower) is left to the amount's second look.
      if (scanned === null || parseGs1(scanned).gtin === null) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      carryScan(scanned);
      if (!hooks.current.taking()) hooks.current.backToSale();
    };
    // capture: seen before the field, the form or a focused button takes the Enter
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);
}
