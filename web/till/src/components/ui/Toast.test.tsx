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

describe('a toast raised as the page changes', () => {
  /** Loads a page: fresh modules, its toast region, and a way to raise a toast on it. */
  async function page() {
    cleanup();
    vi.resetModules();
    const toast = await import('./Toast');
    let show!: (input: import('./Toast').ToastInput) => void;
    function Raiser() {
      show = toast.useToast();
      return null;
    }
    const { container } = render(
      <toast.ToastProvider>
        <Raiser />
      </toast.ToastProvider>,
    );
    const titles = () => [...container.querySelectorAll('[role="status"]')].map((t) => t.textContent);
    return { show: (input: import('./Toast').ToastInput) => act(() => show(input)), titles };
  }

  it('is shown on the next page when carried, once, and only while fresh', async () => {
    vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] });
    const first = await page();
    first.show({ tone: 'success', title: 'Signed in as Ada Obi', carry: true });
    first.show({ tone: 'info', title: 'Only here' });
    const next = await page();
    expect(next.titles()).toEqual(['Signed in as Ada Obi']);
    // a page that loads after it has gone shows nothing
    act(() => vi.advanceTimersByTime(TOAST_MS));
    expect(next.titles()).toEqual([]);
    expect((await page()).titles()).toEqual([]);
    expect(sessionStorage.getItem('qln-toasts')).toBeNull();
  });

  const fits = { id: 9, tone: 'info', title: 'Kept', at: 0 };
  it.each([
    ['an unknown tone', { id: 1, tone: 'loud', title: 'x' }],
    ['a body of null', { id: 1, tone: 'info', title: 'x', body: null }],
    ['a title that is a number', { id: 1, tone: 'info', title: 7 }],
    ['an id in text', { id: '1', tone: 'info', title: 'x' }],
    ['no record at all', 7],
  ])('is dropped when the carried record has %s, and the others still show', async (_name, toast) => {
    vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] });
    const at = Date.now();
    const record = typeof toast === 'object' ? { ...toast, at } : toast;
    sessionStorage.setItem('qln-toasts', JSON.stringify([record, { ...fits, at }]));
    expect((await page()).titles()).toEqual(['Kept']);
  });

  it.each([
    ['not JSON', '[{"id":'],
    ['null', 'null'],
    ['not a list', JSON.stringify({ id: 1, tone: 'info', title: 'x', at: 0 })],
  ])('shows nothing when the carried list is %s', async (_name, stored) => {
    sessionStorage.setItem('qln-toasts', stored);
    expect((await page()).titles()).toEqual([]);
  });
});
