// The hosted answers the signed-in frame's menu reads: the business facts, the
// pending counts by route and the features of the business's plan. Read
// strictly by type: an answer that does not fit is a server error.
import { ApiError, UNEXPECTED_MESSAGE } from './apiError';

export interface BusinessAnswer {
  hasWarehouse: boolean;
  branchSupplied: boolean;
  branchCount: number;
  hasAreas: boolean;
  priceListCount: number;
}

const refused = () => new ApiError('server', UNEXPECTED_MESSAGE);
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0;

export function readBusinessAnswer(answer: unknown): BusinessAnswer {
  if (!isRecord(answer)) throw refused();
  const { hasWarehouse, branchSupplied, branchCount, hasAreas, priceListCount } = answer;
  if (typeof hasWarehouse !== 'boolean' || typeof branchSupplied !== 'boolean' || typeof hasAreas !== 'boolean')
    throw refused();
  if (!isCount(branchCount) || !isCount(priceListCount)) throw refused();
  return { hasWarehouse, branchSupplied, branchCount, hasAreas, priceListCount };
}

/** {counts: {route: n}}: the pending count of each menu route that has one. */
export function readMenuCounts(answer: unknown): Record<string, number> {
  if (!isRecord(answer) || !isRecord(answer.counts)) throw refused();
  const counts: Record<string, number> = {};
  for (const [route, n] of Object.entries(answer.counts)) {
    if (!isCount(n)) throw refused();
    counts[route] = n;
  }
  return counts;
}

/** {features: [...]}: the product features the business's plan includes. */
export function readPlanFeatures(answer: unknown): string[] {
  if (!isRecord(answer) || !Array.isArray(answer.features)) throw refused();
  if (!answer.features.every((f) => typeof f === 'string')) throw refused();
  return [...answer.features];
}
