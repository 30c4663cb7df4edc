// Companions of every page that look after what the hosted application keeps
// for the signed-in user. Each renders nothing; for till staff on the
// compiled-in pages they have nothing to keep.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { forgetInbox, headOfficeCache, type SavedQuery } from '../lib/offline/hostedCache';
import { sessionNotes, useAuth } from '../lib/session';

/** The first part of the query key of every head-office view's query. */
export const HEAD_OFFICE_QUERY = 'head-office';
// setTimeout takes at most this many milliseconds (about 24.8 days).
const LONGEST_TIMER_MS = 2 ** 31 - 1;

/** The saved inbox belongs to the user who saw it: a change of user forgets it. */
export function InboxReset() {
  const { ready, session } = useAuth();
  const userId = ready ? (session?.user.id ?? null) : undefined;
  const last = useRef(userId);
  useEffect(() => {
    const before = last.current;
    last.current = userId;
    if (before !== undefined && userId !== undefined && before !== userId) void forgetInbox();
  }, [userId]);
  return null;
}

/**
 * For a user who sees every branch: restores the head-office views' results
 * saved in the last seven days, so the views open with them, and saves them
 * again whenever one of those queries succeeds.
 */
export function HeadOfficeKeeper() {
  const { session } = useAuth();
  const queryClient = useQueryClient();
  const userId = session?.permissions.includes('view_all_branches') ? session.user.id : null;
  useEffect(() => {
    if (!userId) return;
    const cache = queryClient.getQueryCache();
    let live = true;
    let restored = false;
    const saveAll = () => {
      const state: SavedQuery[] = cache
        .findAll({ queryKey: [HEAD_OFFICE_QUERY] })
        .filter((q) => q.state.data !== undefined)
        .map((q) => ({ queryKey: q.queryKey, data: q.state.data }));
      if (state.length > 0) void headOfficeCache.save(userId, state);
    };
    void headOfficeCache.load(userId).then((saved) => {
      if (!live) return;
      for (const { queryKey, data } of saved?.state ?? []) {
        if (queryClient.getQueryData(queryKey) === undefined) {
          queryClient.setQueryData(queryKey, data, { updatedAt: saved!.savedAt });
        }
      }
      restored = true;
      // results that came in while the saved ones were read
      if (cache.findAll({ queryKey: [HEAD_OFFICE_QUERY] }).some((q) => q.state.dataUpdatedAt > (saved?.savedAt ?? 0)))
        saveAll();
    });
    const unsubscribe = cache.subscribe((event) => {
      if (!restored || event.type !== 'updated' || event.action.type !== 'success') return;
      if (event.query.queryKey[0] === HEAD_OFFICE_QUERY) saveAll();
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [userId, queryClient]);
  return null;
}

/** A session of the maker's own staff ends at its `endsAt`; till staff have none. */
export function StaffSignOutWatcher() {
  const { session, signOut } = useAuth();
  const endsAt = session?.platform ? Date.parse(String(session.endsAt ?? '')) : NaN;
  useEffect(() => {
    if (!Number.isFinite(endsAt)) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      const left = endsAt - Date.now();
      if (left > 0) {
        timer = setTimeout(check, Math.min(left, LONGEST_TIMER_MS));
        return;
      }
      sessionNotes.signedOut('session_ended');
      void signOut('session_ended');
    };
    check();
    return () => clearTimeout(timer);
  }, [endsAt, signOut]);
  return null;
}
