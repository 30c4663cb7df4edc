import { describe, expect, it, vi } from 'vitest';
import { ApiError } from './apiError';
import { askOrOffline } from './offlineFallback';

const offline = new ApiError('offline', 'No internet connection');
const refused = new ApiError('not_on_duty', 'No pharmacist is on duty at this branch.');

describe('askOrOffline', () => {
  it.each([
    { case: 'answered', ask: () => Promise.resolve('server'), kept: 'cache', answer: 'server', asksCache: false },
    { case: 'offline, kept', ask: () => Promise.reject(offline), kept: 'cache', answer: 'cache', asksCache: true },
    {
      case: 'offline, nothing kept',
      ask: () => Promise.reject(offline),
      kept: undefined,
      fails: offline,
      asksCache: true,
    },
    { case: 'refused', ask: () => Promise.reject(refused), kept: 'cache', fails: refused, asksCache: false },
  ])('$case', async ({ ask, kept, answer, fails, asksCache }) => {
    const cache = vi.fn(() => Promise.resolve(kept));
    const result = askOrOffline(ask, cache);
    if (fails) await expect(result).rejects.toBe(fails);
    else await expect(result).resolves.toBe(answer);
    expect(cache).toHaveBeenCalledTimes(asksCache ? 1 : 0);
  });
});
