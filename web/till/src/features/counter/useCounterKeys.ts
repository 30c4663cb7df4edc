// F2 to the search field, F8 to take payment.
import { useLayoutEffect, type RefObject } from 'react';
import { modalOver } from '../../components/ui';

export function useCounterKeys(search: RefObject<HTMLInputElement | null>, takePayment: () => void): void {
  // Attached before the counter is first painted: a key pressed as soon as it shows is not lost.
  useLayoutEffect(() => {
    const keyDown = (event: KeyboardEvent) => {
      if (event.key !== 'F2' && event.key !== 'F8') return;
      // Under an open dialog the keys are the dialog's: the sale behind it stays as it is.
      if (modalOver()) return;
      event.preventDefault();
      if (event.key === 'F2') search.current?.focus();
      else takePayment();
    };
    window.addEventListener('keydown', keyDown);
    return () => window.removeEventListener('keydown', keyDown);
  }, [search, takePayment]);
}
