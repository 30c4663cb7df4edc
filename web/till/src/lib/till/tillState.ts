// The till's shift as the server knows it, or the copy cached for offline use.
import { useQuery } from '@tanstack/react-query';
import { api } from '../api/api';
import { ApiError } from '../api/apiError';
import { offlineCache } from '../offline/offlineCache';
import type { TillState } from '../offline/records';

export const TILL_STATE_KEY = ['till-state'] as const;

export async function loadTillState(): Promise<TillState> {
  try {
    const state = await api.getCurrentShift();
    await offlineCache.tillState.set(state).catch(() => {});
    return state;
  } catch (error) {
    if (error instanceof ApiError && error.code === 'offline') {
      const cached = await offlineCache.tillState.get().catch(() => undefined);
      if (cached) return cached;
    }
    throw error;
  }
}

export const useTillState = () => useQuery({ queryKey: TILL_STATE_KEY, queryFn: loadTillState });
