import { describe, expect, it } from 'vitest';
import type { QueuedSale, SyncResult, SyncStatus } from '../../lib/offline/queueRecords';
import { clockTime } from '../../utils/format/timeText';
import { chipDotOff, chipText, headSubtitle, outcomeChoices, saleOutcome, syncedSales } from './syncTexts';

const at = '2026-12-16T09:41:07.000Z';
const time = clockTime(at);
const idle = (pending: number): SyncStatus => ({ pending, syncing: false });
const afterRun = (synced: number, clashes: number): SyncStatus => ({
  pending: 0,
  syncing: false,
  last: { synced, clashes, rejected: 0, at },
});

describe('the sync chip', () => {
  it.each<[string, boolean, SyncStatus, string, boolean]>([
    ['offline, none pending', false, idle(0), 'Offline', true],
    ['offline, one pending', false, idle(1), 'Offline · 1 sale pending', true],
    ['offline, three pending', false, idle(3), 'Offline · 3 sales pending', true],
    ['offline during a run', false, { pending: 2, syncing: true }, 'Offline · 2 sales pending', true],
    ['a run under way', true, { pending: 4, syncing: true }, 'Syncing…', false],
    ['records pending', true, idle(2), '2 pending sync', false],
    [
      'after applied, clash and duplicate',
      true,
      afterRun(3, 1),
      `Back online · 3 synced ${time} · 1 sync conflict`,
      true,
    ],
    ['after two conflicts', true, afterRun(5, 2), `Back online · 5 synced ${time} · 2 sync conflicts`, true],
    ['after a clean run', true, afterRun(1, 0), `Back online · 1 synced ${time}`, false],
    ['pending again after a run', true, { ...afterRun(3, 1), pending: 1 }, '1 pending sync', true],
    ['nothing to say', true, idle(0), 'Synced', false],
  ])('%s', (_n, online, status, text, off) => {
    expect(chipText(online, status)).toBe(text);
    expect(chipDotOff(online, status)).toBe(off);
  });
});

describe('the sync page head', () => {
  it.each<[boolean, SyncStatus, string]>([
    [false, afterRun(3, 0), 'Offline · sales are saved on this till'],
    [true, afterRun(1, 0), `Back online · 1 sale synced ${time}`],
    [true, afterRun(3, 1), `Back online · 3 sales synced ${time}`],
    [true, idle(4), '4 pending sync'],
    [true, idle(0), 'Back online · nothing pending'],
  ])('online %s with %j reads %s', (online, status, text) => {
    expect(headSubtitle(online, status)).toBe(text);
  });
});

describe('a synced sale’s status', () => {
  it.each<[string, SyncResult, string, string]>([
    ['applied', { clientOpId: 'c', status: 'applied' }, 'Synced', 'success'],
    ['duplicate of an applied one', { clientOpId: 'c', status: 'duplicate', original: 'applied' }, 'Synced', 'success'],
    ['clash', { clientOpId: 'c', status: 'clash' }, 'Sync conflict', 'warning'],
    ['duplicate of a clash', { clientOpId: 'c', status: 'duplicate', original: 'clash' }, 'Sync conflict', 'warning'],
    [
      'rejected',
      { clientOpId: 'c', status: 'rejected', error: { message: 'Pack withdrawn' } },
      'Refused · Pack withdrawn',
      'danger',
    ],
  ])('%s', (_n, result, text, tone) => {
    expect(saleOutcome(result)).toEqual({ text, tone });
  });
});

describe('the synced list', () => {
  const sale = (i: number, synced: boolean): QueuedSale => ({
    actingUserId: 'A',
    branchId: 'b9',
    sale: { lines: [], payments: [] },
    summary: { lines: [], totalKobo: 0 },
    clientOpId: `op-${i}`,
    offlineNumber: `IK-T2-${String(i).padStart(4, '0')}`,
    clientAt: new Date(1_760_000_000_000 + i * 1000).toISOString(),
    ...(synced ? { result: { clientOpId: `op-${i}`, status: 'applied' as const } } : {}),
  });

  it('keeps the newest twenty of 25 synced sales, newest first, and no pending one', () => {
    const all = [...Array.from({ length: 25 }, (_, i) => sale(i + 1, true)), sale(26, false)];
    const shown = syncedSales(all).map((s) => s.clientOpId);
    expect(shown).toHaveLength(20);
    expect(shown[0]).toBe('op-25');
    expect(shown.at(-1)).toBe('op-6');
  });
});

describe('conflict outcomes by permission', () => {
  it.each<[string[], boolean, boolean, string, string]>([
    [
      ['approve_count', 'refund'],
      false,
      false,
      'Recorded as found stock; a count is required later',
      'Contact the customer to refund; the money owed is recorded',
    ],
    [
      ['refund'],
      true,
      false,
      'Recorded as found stock; a count is required later · manager required',
      'Contact the customer to refund; the money owed is recorded',
    ],
    [
      ['approve_count'],
      false,
      true,
      'Recorded as found stock; a count is required later',
      'Contact the customer to refund; the money owed is recorded · refund permission required',
    ],
    [
      [],
      true,
      true,
      'Recorded as found stock; a count is required later · manager required',
      'Contact the customer to refund; the money owed is recorded · refund permission required',
    ],
  ])('with %j', (permissions, foundOff, refundOff, foundNote, refundNote) => {
    const [found, refund] = outcomeChoices(permissions);
    expect(found).toMatchObject({ resolution: 'found_stock', disabled: foundOff, note: foundNote });
    expect(refund).toMatchObject({ resolution: 'refund_customer', disabled: refundOff, note: refundNote });
  });
});
