import { act, createElement } from 'react';
import { renderToString } from 'react-dom/server';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import { useClockText } from './timeText';

function Clock() {
  return createElement('span', null, useClockText());
}

describe('useClockText', () => {
  it('is empty in the static render and follows the clock every 15 seconds', async () => {
    expect(renderToString(createElement(Clock))).toBe('<span></span>');
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    vi.setSystemTime(new Date(2026, 11, 14, 9, 5, 50));
    (globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;
    const host = document.createElement('div');
    const root = createRoot(host);
    await act(async () => root.render(createElement(Clock)));
    expect(host.textContent).toBe('09:05');
    await act(async () => {
      vi.advanceTimersByTime(15_000);
    });
    expect(host.textContent).toBe('09:06');
    await act(async () => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
  });
});
