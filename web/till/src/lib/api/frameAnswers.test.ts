import { describe, expect, it } from 'vitest';
import { ApiError } from './apiError';
import { readBusinessAnswer, readMenuCounts, readPlanFeatures } from './frameAnswers';

const facts = { hasWarehouse: true, branchSupplied: false, branchCount: 3, hasAreas: false, priceListCount: 1 };

describe('the menu’s hosted answers', () => {
  it('reads each answer that fits, ignoring members it does not know', () => {
    expect(readBusinessAnswer({ ...facts, plan: 'chain' })).toEqual(facts);
    expect(readMenuCounts({ counts: { '/approvals': 3, '/end-of-day': 0 }, asOf: 'x' })).toEqual({
      '/approvals': 3,
      '/end-of-day': 0,
    });
    expect(readPlanFeatures({ features: ['network', 'hmo'] })).toEqual(['network', 'hmo']);
  });

  it.each([
    ['facts missing a member', () => readBusinessAnswer({ ...facts, hasAreas: undefined })],
    ['facts with a count as text', () => readBusinessAnswer({ ...facts, branchCount: '3' })],
    ['facts with a fractional count', () => readBusinessAnswer({ ...facts, priceListCount: 1.5 })],
    ['facts as an array', () => readBusinessAnswer([facts])],
    ['counts without counts', () => readMenuCounts({})],
    ['a negative count', () => readMenuCounts({ counts: { '/approvals': -1 } })],
    ['a count as text', () => readMenuCounts({ counts: { '/approvals': '3' } })],
    ['counts as null', () => readMenuCounts(null)],
    ['a plan without features', () => readPlanFeatures({ features: null })],
    ['a plan with a feature that is not text', () => readPlanFeatures({ features: ['network', 1] })],
  ])('refuses %s as a server error', (_, read) => {
    expect(read).toThrow(ApiError);
    try {
      read();
    } catch (error) {
      expect((error as ApiError).code).toBe('server');
    }
  });
});
