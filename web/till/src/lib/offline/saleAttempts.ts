// The payment attempts this till knows were recorded: queued here (the queue
// keeps the sale under its attempt id) or taken by the server. The counter
// drops a cart whose attempt is among them, so a paid cart never comes back
// when the page or the program stops between the record and the cart's clearing.
import { durableStore, tillStore } from '../desktop/tillStore';

const keyOf = (attemptId: string) => `sale-attempt:${attemptId}`;
const isRecord = (value: unknown) => value !== null && typeof value === 'object';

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
    return isRecord(queued) || isRecord(recorded);
  },
  /** Once its cart is gone the note has done its work. */
  forget(attemptId: string): Promise<void> {
    return tillStore.delete('cache', keyOf(attemptId));
  },
};
