// The payment attempts this till knows were recorded: queued here (the queue
// keeps the sale under its attempt id) or taken by the server. The counter
// drops a cart whose attempt is among them, so a paid cart never comes back
// when the page or the program stops between the record and the cart's clearing.
import { durableStore, tillStore } from '../desktop/tillStore';
import { QueuedSaleSchema, SaleAttemptNoteSchema } from '../records/stored';
import { readStored } from '../records/storedRead';
import type { GenericSchema } from 'valibot';

const keyOf = (attemptId: string) => `sale-attempt:${attemptId}`;
const isRecord = (value: unknown) => value !== null && typeof value === 'object' && !Array.isArray(value);

// Only this till writes these keys, and only once the sale is queued or taken,
// so a record there that does not fit (a later version's, or damaged) still
// says the sale is held: it is reported and counts, since a paid cart that came
// back could be paid again. A value that is no record at all was never written
// as one and holds no sale; the cart stays, and its next Take sends the same
// attempt, which can neither record nor queue the sale twice.
function holds(schema: GenericSchema, value: unknown, where: string): boolean {
  return readStored(schema, value, where) !== undefined || isRecord(value);
}

export const saleAttempts = {
  /** Notes an attempt the server recorded, with its receipt number once known. */
  async recorded(attemptId: string, receiptNumber?: string): Promise<void> {
    const at = new Date().toISOString();
    await durableStore.set('cache', keyOf(attemptId), receiptNumber === undefined ? { at } : { receiptNumber, at });
  },
  /** True when the attempt was queued or recorded. */
  async held(attemptId: string): Promise<boolean> {
    const [queued, recorded] = await Promise.all([
      tillStore.get('queue', attemptId),
      tillStore.get('cache', keyOf(attemptId)),
    ]);
    return (
      holds(QueuedSaleSchema, queued, `queue/${attemptId}`) ||
      holds(SaleAttemptNoteSchema, recorded, `cache/${keyOf(attemptId)}`)
    );
  },
  /** Once its cart is gone the note has done its work. */
  forget(attemptId: string): Promise<void> {
    return tillStore.delete('cache', keyOf(attemptId));
  },
};
