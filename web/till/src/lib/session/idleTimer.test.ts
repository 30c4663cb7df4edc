// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { startIdleTimer } from './idleTimer';

const TWO_MINUTES = 120_000;

describe('startIdleTimer', () => {
  it.each(['pointerdown', 'keydown', 'scroll', 'touchstart'])('restarts the full two minutes on %s at 1:59', (name) => {
    vi.useFakeTimers();
    const onIdle = vi.fn();
    const stop = startIdleTimer(window, TWO_MINUTES, onIdle);
    vi.advanceTimersByTime(119_000);
    window.dispatchEvent(new Event(name));
    vi.advanceTimersByTime(TWO_MINUTES - 1);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onIdle).toHaveBeenCalledOnce();
    stop();
  });

  it('fires once, and never after it is stopped', () => {
    vi.useFakeTimers();
    const onIdle = vi.fn();
    startIdleTimer(window, TWO_MINUTES, onIdle);
    vi.advanceTimersByTime(TWO_MINUTES);
    window.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(3 * TWO_MINUTES);
    expect(onIdle).toHaveBeenCalledOnce();

    const later = vi.fn();
    const stop = startIdleTimer(window, TWO_MINUTES, later);
    stop();
    window.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(3 * TWO_MINUTES);
    expect(later).not.toHaveBeenCalled();
  });

  it('listens passively', () => {
    const add = vi.spyOn(window, 'addEventListener');
    startIdleTimer(window, TWO_MINUTES, () => {})();
    expect(add.mock.calls.map((c) => [c[0], c[2]])).toEqual(
      ['pointerdown', 'keydown', 'scroll', 'touchstart'].map((n) => [n, { passive: true }]),
    );
    add.mockRestore();
  });
});
