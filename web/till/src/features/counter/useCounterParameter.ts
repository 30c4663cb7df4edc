// A query parameter the counter acts on once when it opens ("hold", "again").
// The address goes back to "/pos" by a history change, not a document load:
// offline a load would drop the look-up under way and the toast it ends in.
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';

export function useCounterParameter(name: string, run: (value: string) => void): void {
  const navigate = useNavigate();
  const latest = useRef(run);
  const done = useRef(false);
  useEffect(() => {
    latest.current = run;
  });
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const value = new URLSearchParams(globalThis.location.search).get(name);
    if (!value) return;
    void navigate('/pos', { replace: true });
    latest.current(value);
  }, [name, navigate]);
}
