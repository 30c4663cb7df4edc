import { describe, expect, it, vi } from 'vitest';

async function setUp() {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-12-16T10:00:00.000Z'));
  const { saleTiming } = await import('./saleTiming');
  saleTiming.installTimingListeners();
  saleTiming.installTimingListeners();
  // each entry: milliseconds after the previous key, and whether it is an auto-repeat
  const type = (gaps: [number, boolean?][]) => {
    for (const [gap, repeat = false] of gaps) {
      vi.advanceTimersByTime(gap);
      window.dispatchEvent(new KeyboardEvent('keydown', { key: '1', repeat }));
    }
  };
  const tap = () => window.dispatchEvent(new Event('pointerdown'));
  return { saleTiming, type, tap };
}

const burst = (keys: number, gap = 8): [number][] => Array.from({ length: keys }, (_, i) => [i === 0 ? 500 : gap]);

describe('sale timing', () => {
  it('counts nothing while no sale is timed', async () => {
    const { saleTiming, type, tap } = await setUp();
    type([[100], [100]]);
    tap();
    expect(saleTiming.peek()).toBeUndefined();
    expect(saleTiming.snapshot()).toBeUndefined();
    expect(saleTiming.startedAt()).toBeUndefined();
  });

  it.each([
    ['typing, one key per press', [[120], [95], [200], [31]] as [number, boolean?][], 4],
    ['a scanner burst of 14 keys under 30 ms apart', burst(14), 1],
    ['two bursts', [...burst(13), ...burst(13)], 2],
    [
      'a key held down: auto-repeats do not count',
      [[300], [33, true], [33, true], [33, true]] as [number, boolean?][],
      1,
    ],
    ['keys exactly 30 ms apart are one burst', [[300], [30], [30]] as [number, boolean?][], 1],
  ])('%s', async (_name, gaps, keys) => {
    const { saleTiming, type } = await setUp();
    saleTiming.added('search');
    type(gaps);
    expect(saleTiming.peek()?.keys).toBe(keys);
  });

  it('counts taps, items by kind and the taps since the last item; snapshot and reset', async () => {
    const { saleTiming, tap } = await setUp();
    saleTiming.added('scan');
    const started = saleTiming.startedAt();
    expect(started).toBe('2026-12-16T10:00:00.000Z');
    tap();
    tap();
    vi.advanceTimersByTime(5_000);
    saleTiming.added('search');
    tap();
    saleTiming.added('quick-add');
    saleTiming.added('scan');
    tap();
    vi.advanceTimersByTime(2_000);
    expect(saleTiming.snapshot()).toEqual({
      firstItemAt: started,
      paidAt: '2026-12-16T10:00:07.000Z',
      taps: 4,
      keys: 0,
      tapsAfterLastItem: 1,
      scans: 2,
      searches: 1,
      quickAdds: 1,
    });
    saleTiming.reset();
    expect(saleTiming.peek()).toBeUndefined();
    saleTiming.added('search');
    expect(saleTiming.peek()).toMatchObject({
      taps: 0,
      searches: 1,
      firstItemAt: Date.parse('2026-12-16T10:00:07.000Z'),
    });
  });
});
