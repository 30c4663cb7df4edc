import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TOAST_MS, ToastProvider, useToast } from './Toast';

afterEach(cleanup);

function Shower({ at }: { at: number[] }) {
  const show = useToast();
  return (
    <button
      onClick={() => {
        for (const n of at)
          setTimeout(
            () => show({ tone: n === 2 ? 'danger' : 'success', title: `T${n}`, body: n === 1 ? 'body' : undefined }),
            n * 1000,
          );
      }}
    >
      go
    </button>
  );
}

describe('toasts', () => {
  it('removes each toast 4000 ms after it was shown, also several at once', () => {
    vi.useFakeTimers();
    const { container } = render(
      <ToastProvider>
        <Shower at={[0, 1, 2]} />
      </ToastProvider>,
    );
    const region = container.querySelector('.toasts')!;
    expect(region.getAttribute('aria-live')).toBe('polite');
    act(() => screen.getByText('go').click());
    const titles = () => [...region.querySelectorAll('[role="status"]')].map((t) => t.textContent);
    act(() => vi.advanceTimersByTime(2000));
    expect(titles()).toEqual(['T0', 'T1 · body', 'T2']);
    act(() => vi.advanceTimersByTime(TOAST_MS - 2000 - 1));
    expect(titles()).toEqual(['T0', 'T1 · body', 'T2']);
    act(() => vi.advanceTimersByTime(1));
    expect(titles()).toEqual(['T1 · body', 'T2']);
    act(() => vi.advanceTimersByTime(1000));
    expect(titles()).toEqual(['T2']);
    act(() => vi.advanceTimersByTime(1000));
    expect(titles()).toEqual([]);
  });
});
