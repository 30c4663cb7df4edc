import { describe, expect, it } from 'vitest';
import type { StoredFault } from '../records/storedRead';
import { queuedSale } from '../../../test/priceLists';

const queued = queuedSale('att-1');

async function load() {
  const { tillStore } = await import('../desktop/tillStore');
  const { saleAttempts } = await import('./saleAttempts');
  const { onStoredFault } = await import('../records/storedRead');
  const faults: StoredFault[] = [];
  onStoredFault((fault) => faults.push(fault));
  return { tillStore, saleAttempts, faults };
}

const note = 'cache/sale-attempt:att-1';

describe('whether a payment attempt is held', () => {
  it.each([
    ['nothing stored', {}, false, []],
    ['the queued sale', { queue: queued }, true, []],
    ['a queued sale that does not fit', { queue: { ...queued, summary: 'paid' } }, true, ['queue/att-1']],
    ['a queued value that is no record', { queue: 'att-1' }, false, ['queue/att-1']],
    ['a queued list', { queue: [queued] }, false, ['queue/att-1']],
    ['the server’s note', { cache: { at: '2026-12-16T10:00:00.000Z', receiptNumber: 'R-1' } }, true, []],
    ['a note that does not fit', { cache: { at: 'soon' } }, true, [note]],
    ['a note that is no record', { cache: true }, false, [note]],
    ['a note list', { cache: [] }, false, [note]],
  ])('%s: held %s', async (_name, stored: { queue?: unknown; cache?: unknown }, held, reported) => {
    const { tillStore, saleAttempts, faults } = await load();
    if (stored.queue !== undefined) await tillStore.set('queue', 'att-1', stored.queue);
    if (stored.cache !== undefined) await tillStore.set('cache', 'sale-attempt:att-1', stored.cache);
    expect(await saleAttempts.held('att-1')).toBe(held);
    expect(faults.map((f) => f.where)).toEqual(reported);
    // what does not fit is left as it was
    expect(await tillStore.get('queue', 'att-1')).toEqual(stored.queue);
  });
});
