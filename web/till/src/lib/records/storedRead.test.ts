import * as v from 'valibot';
import { describe, expect, it } from 'vitest';
import { onStoredFault, readStoredList, readStoredListInSlices, type StoredFault } from './storedRead';

const Item = v.looseObject({ id: v.string(), units: v.number() });
const where = (_value: unknown, at: number) => `test/list item ${at}`;

describe('a long stored list read in slices', () => {
  it('keeps what fits, in order, and reports each item that does not, as the whole read does', async () => {
    const faults: StoredFault[] = [];
    const stop = onStoredFault((fault) => faults.push(fault));
    const items = [{ id: 'a', units: 1 }, { id: 'b' }, 'c', { id: 'd', units: 4, extra: true }];
    try {
      const sliced = await readStoredListInSlices(Item, items, where);
      expect(sliced).toEqual(readStoredList(Item, items, where));
      expect(sliced.map((item) => item.id)).toEqual(['a', 'd']);
      expect(faults.map((fault) => fault.where)).toEqual(['test/list item 1', 'test/list item 2']);
    } finally {
      stop();
    }
  });

  it('lets a key pressed meanwhile through: a task queued as the read begins runs before it ends', async () => {
    // Each item costs a millisecond, as a large product with its packs and batches can on a busy till.
    const Slow = v.pipe(
      Item,
      v.check(() => {
        const until = performance.now() + 1;
        while (performance.now() < until);
        return true;
      }),
    );
    const items = Array.from({ length: 60 }, (_, at) => ({ id: `p${at}`, units: at }));
    const order: string[] = [];
    const read = readStoredListInSlices(Slow, items, where).then((fit) => order.push(`read ${fit.length}`));
    setTimeout(() => order.push('key'), 0);
    await read;
    expect(order).toEqual(['key', 'read 60']);
  });
});
