// What the keys of a PIN pad do: up to four digits, the fourth submits at
// once, Backspace or "delete" removes one, any key first clears the error.
// Keys do nothing while `blocked` (a check running, attempts used up).
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { PIN_LENGTH } from './PinPad';

export interface PinEntry {
  digits: string;
  error: string | null;
  setError(error: string | null): void;
  clear(): void;
  /** a pad key: a digit, "delete", or any other name, which goes to onAction */
  press(key: string): void;
}

export function usePinEntry(options: {
  blocked: boolean;
  onSubmit(pin: string): void;
  onAction?(key: string, digits: string): void;
}): PinEntry {
  const [digits, setDigits] = useState('');
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(options);
  const typed = useRef('');
  useLayoutEffect(() => {
    latest.current = options;
  });

  const press = useCallback((key: string) => {
    const { blocked, onSubmit, onAction } = latest.current;
    // four digits are being checked until the page clears them
    if (blocked || typed.current.length >= PIN_LENGTH) return;
    setError(null);
    const now = typed.current;
    if (/^\d$/.test(key)) {
      typed.current = now + key;
      setDigits(typed.current);
      if (typed.current.length === PIN_LENGTH) onSubmit(typed.current);
    } else if (key === 'delete') {
      typed.current = now.slice(0, -1);
      setDigits(typed.current);
    } else {
      onAction?.(key, now);
    }
  }, []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const target = event.target;
      if (target instanceof Element && target.closest('input, textarea, select, [contenteditable="true"]')) return;
      if (/^\d$/.test(event.key)) press(event.key);
      else if (event.key === 'Backspace') press('delete');
      else if (!latest.current.blocked) setError(null);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [press]);

  const clear = useCallback(() => {
    typed.current = '';
    setDigits('');
  }, []);

  return { digits, error, setError, clear, press };
}
