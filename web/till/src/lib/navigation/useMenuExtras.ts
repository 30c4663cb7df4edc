// What the hosted API adds to the menu: the business facts, the pending counts
// and the plan. Asked only while online, so the compiled-in pages, which
// always report themselves offline, have none of them.
import { useQuery } from '@tanstack/react-query';
import { api } from '../api/api';
import type { Session } from '../offline/records';
import type { BusinessFacts } from './menus';

export interface MenuExtras {
  facts: BusinessFacts | null;
  counts: Readonly<Record<string, number>>;
  plan: readonly string[] | null;
}

const NO_COUNTS: Readonly<Record<string, number>> = {};

export function useMenuExtras(session: Session, online: boolean): MenuExtras {
  const who = [session.user.id, session.branch?.id ?? null];
  const facts = useQuery({ queryKey: ['menu-facts', ...who], queryFn: api.getBusinessFacts, enabled: online });
  const counts = useQuery({ queryKey: ['menu-counts', ...who], queryFn: api.getMenuCounts, enabled: online });
  const plan = useQuery({ queryKey: ['menu-plan', ...who], queryFn: api.getPlanFeatures, enabled: online });
  return { facts: facts.data ?? null, counts: counts.data ?? NO_COUNTS, plan: plan.data ?? null };
}
