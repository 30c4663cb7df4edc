// One choice of a row of buttons: the arrow keys move it and the focus,
// wrapping; only the chosen button is a Tab stop.
import { useRef, type KeyboardEvent } from 'react';

export function useRovingChoice<T extends string>(
  values: readonly T[],
  value: T,
  onChange: (value: T) => void,
  steps: Readonly<Record<string, number>>,
) {
  const ref = useRef<HTMLDivElement>(null);
  function onKeyDown(event: KeyboardEvent) {
    const step = steps[event.key];
    if (!step) return;
    event.preventDefault();
    const next = values[(values.indexOf(value) + step + values.length) % values.length];
    onChange(next);
    const buttons = ref.current?.querySelectorAll<HTMLElement>('[data-value]') ?? [];
    [...buttons].find((b) => b.dataset.value === next)?.focus();
  }
  return { ref, onKeyDown };
}
