import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

async function mount(enabled: boolean, online: boolean) {
  const onLine = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
  const { offlineQueue } = await import('../../lib/offline/offlineQueue');
  const sync = vi.spyOn(offlineQueue, 'sync').mockResolvedValue(null);
  const prune = vi.spyOn(offlineQueue, 'prune').mockResolvedValue();
  const { useAutoSync } = await import('./useAutoSync');
  function Frame({ on }: { on: boolean }) {
    useAutoSync(on);
    return null;
  }
  const root = createRoot(document.createElement('div'));
  await act(async () => root.render(<Frame on={enabled} />));
  return {
    sync,
    prune,
    enable: () => act(async () => root.render(<Frame on />)),
    goOnline: () =>
      act(async () => {
        onLine.mockReturnValue(true);
        window.dispatchEvent(new Event('online'));
      }),
    goOffline: () =>
      act(async () => {
        onLine.mockReturnValue(false);
        window.dispatchEvent(new Event('offline'));
      }),
    unmount: () => act(async () => root.unmount()),
  };
}

afterEach(() => vi.restoreAllMocks());

describe('useAutoSync', () => {
  it.each([
    [true, true, 1],
    [true, false, 0],
    [false, true, 0],
    [false, false, 0],
  ])('enabled %s, online %s: starts sync and prune %i time(s) on mount', async (enabled, online, runs) => {
    const frame = await mount(enabled, online);
    expect(frame.sync).toHaveBeenCalledTimes(runs);
    expect(frame.prune).toHaveBeenCalledTimes(runs);
    await frame.unmount();
  });

  it('starts again each time the page comes online or the frame allows it, never while offline', async () => {
    const frame = await mount(false, false);
    await frame.enable();
    expect(frame.sync).not.toHaveBeenCalled();
    await frame.goOnline();
    expect(frame.sync).toHaveBeenCalledTimes(1);
    await frame.goOffline();
    await frame.goOnline();
    expect(frame.sync).toHaveBeenCalledTimes(2);
    expect(frame.prune).toHaveBeenCalledTimes(2);
    await frame.unmount();
  });
});
