// On the counter's load: a cart whose payment attempt the till store holds was
// paid (the page or the program stopped before it was cleared), so it goes
// before anything can be added to it. Answers true once that is settled.
import { useEffect, useState } from 'react';
import { cartStore } from '../../lib/cart';
import { saleAttempts } from '../../lib/offline/saleAttempts';

export function usePaidCartDropped(branchId: string): boolean {
  const [attemptId] = useState(() => cartStore.get(branchId).attemptId);
  const [settled, setSettled] = useState(attemptId === undefined);
  useEffect(() => {
    if (attemptId === undefined) return;
    let live = true;
    saleAttempts
      .held(attemptId)
      .then(
        (held) => {
          if (held) cartStore.clearAttempt(branchId, attemptId);
        },
        () => {},
      )
      .finally(() => {
        if (live) setSettled(true);
      });
    return () => {
      live = false;
    };
  }, [branchId, attemptId]);
  return settled;
}
