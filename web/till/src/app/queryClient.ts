import { QueryCache, QueryClient } from '@tanstack/react-query';
import { ApiError } from '../lib/api/apiError';
import { endSession } from '../lib/session';

const neverRetried = (error: unknown) =>
  error instanceof ApiError && (error.code === 'offline' || error.code === 'unauthenticated');

/** A failed query is retried once, unless offline or signed out. */
export const retryQuery = (failures: number, error: unknown) => failures < 1 && !neverRetried(error);

export function createQueryClient(): QueryClient {
  return new QueryClient({
    queryCache: new QueryCache({
      onError: (error) => {
        if (error instanceof ApiError && error.code === 'unauthenticated') endSession(error.details);
      },
    }),
    defaultOptions: {
      // The window's "offline" event fires on the till pages too; paused there,
      // the search and the batch picks would never reach their offline answers.
      queries: { staleTime: 30_000, retry: retryQuery, refetchOnWindowFocus: false, networkMode: 'always' },
    },
  });
}
