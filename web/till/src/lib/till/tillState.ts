// The till's shift as the server knows it, or the copy cached for offline use.
import { useQuery } from '@tanstack/react-query';
import { api } from '../api/api';
import { askOrOffline } from '../api/offlineFallback';
import { offlineCache } from '../offline/offlineCache';
import type { TillState } from '../records/stored';

export const TILL_STATE_KEY = ['till-state'] as const;

export const loadTillState = (): Promise<TillState> =>
  askOrOffline(
    async () => {
      const state = await api.getCurrentShift();
      await offlineCache.tillState.set(state).catch(() => {});
      return state;
    },
    async () => (await offlineCache.tillState.get().catch(() => undefined)) || undefined,
  );

export const useTillState = () => useQuery({ queryKey: TILL_STATE_KEY, queryFn: loadTillState });
