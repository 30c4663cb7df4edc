// The take of payment as the keys and the kept press call it: always the
// latest one, and pressed again once what it waited for has landed (or, when
// the sale can no longer be paid, the line says why).
import { useCallback, useEffect, useRef } from 'react';

export function useKeptTake(take: () => void, due: boolean): () => void {
  const latest = useRef(take);
  useEffect(() => {
    latest.current = take;
  }, [take]);
  useEffect(() => {
    if (due) latest.current();
  }, [due]);
  return useCallback(() => latest.current(), []);
}
