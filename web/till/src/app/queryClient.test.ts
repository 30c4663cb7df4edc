import { onlineManager } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { ApiError } from '../lib/api/apiError';
import { createQueryClient } from './queryClient';

describe('the query client', () => {
  it.each([
    ['offline', 1],
    ['unauthenticated', 1],
    ['server', 2],
  ])('tries a query failing with "%s" %i time(s)', async (code, tries) => {
    const client = createQueryClient();
    let calls = 0;
    await expect(
      client.fetchQuery({
        queryKey: [code],
        retryDelay: 0,
        retry: client.getDefaultOptions().queries?.retry,
        queryFn: () => {
          calls += 1;
          throw new ApiError(code, code);
        },
      }),
    ).rejects.toThrow(code);
    expect(calls).toBe(tries);
  });

  it('still asks after the window says it went offline, so a query reaches its offline answer', async () => {
    const client = createQueryClient();
    onlineManager.setOnline(false);
    try {
      await expect(client.fetchQuery({ queryKey: ['search'], queryFn: () => Promise.resolve('kept') })).resolves.toBe(
        'kept',
      );
    } finally {
      onlineManager.setOnline(true);
    }
  });

  it('keeps data fresh for 30 s and does not refetch on focus', () => {
    const { queries } = createQueryClient().getDefaultOptions();
    expect(queries).toMatchObject({ staleTime: 30_000, refetchOnWindowFocus: false });
  });
});
