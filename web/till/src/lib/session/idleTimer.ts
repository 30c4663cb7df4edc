// Runs `onIdle` once after `ms` without a pointer, key, scroll or touch on the window.
export const ACTIVITY_EVENTS = ['pointerdown', 'keydown', 'scroll', 'touchstart'] as const;

export function startIdleTimer(target: Window, ms: number, onIdle: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = () => {
    clearTimeout(timer);
    for (const name of ACTIVITY_EVENTS) target.removeEventListener(name, restart);
  };
  function restart() {
    clearTimeout(timer);
    timer = setTimeout(() => {
      stop();
      onIdle();
    }, ms);
  }
  for (const name of ACTIVITY_EVENTS) target.addEventListener(name, restart, { passive: true });
  restart();
  return stop;
}
