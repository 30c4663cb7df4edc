// A scanner used on the payment page types its code into whatever has the
// focus ("Handed over" at first) and ends it with Enter, which would take the
// payment with the code as the cash. Its Enter is caught first: the code goes
// back to the counter, where the item joins this sale, as a cashier who scans
// an extra item expects. While a take is on its way the page stays, and the
// code waits for the next sale's counter.
import { useEffect, useRef } from 'react';
import { carryScan } from '../../lib/catalogue/carriedScan';
import { scanBursts, wholeScan } from '../../lib/catalogue/scanBurst';

const textField = (target: EventTarget | null) =>
  target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ? target : null;

/** Takes the carried code out of the field, through its own input event so the page's state follows. */
function putBack(field: HTMLInputElement | HTMLTextAreaElement, code: string): void {
  if (!field.value.endsWith(code)) return;
  const setValue = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value')?.set;
  setValue?.call(field, field.value.slice(0, field.value.length - code.length));
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

export function usePayScan(backToSale: () => void, taking: () => boolean): void {
  const hooks = useRef({ backToSale, taking });
  useEffect(() => {
    hooks.current = { backToSale, taking };
  });
  useEffect(() => {
    const bursts = scanBursts();
    let lastTarget: EventTarget | null = null;
    const onKeyDown = (event: KeyboardEvent) => {
      const field = textField(event.target);
      const fresh = event.target !== lastTarget || field?.value === '';
      lastTarget = event.target;
      const scanned = bursts.key({
        key: event.key,
        at: event.timeStamp,
        repeat: event.repeat,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
        fresh,
      });
      // Never a part of a code: what is not whole is left to the amount's second look.
      const code = scanned === null ? null : wholeScan(scanned);
      if (code === null) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (field) putBack(field, code);
      carryScan(code);
      if (!hooks.current.taking()) hooks.current.backToSale();
    };
    // capture: seen before the field, the form or a focused button takes the Enter
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);
}
