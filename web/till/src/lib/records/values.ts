// The small values and shared pieces every record is built of. Read strictly
// by type: a value of the wrong JSON type, null included, refuses the record
// that holds it; members a record does not name are ignored.
import * as v from 'valibot';

/** A whole amount of kobo; money never travels as a fraction. */
export const kobo = v.pipe(v.number(), v.safeInteger());
/** Kobo that cannot be below nothing: prices, totals, tenders. */
export const priceKobo = v.pipe(v.number(), v.safeInteger(), v.minValue(0));
/** A count of things: units, packs, items. */
export const count = v.pipe(v.number(), v.safeInteger(), v.minValue(0));
/** An id the server or the till gave a record; empty text names nothing. */
export const id = v.pipe(v.string(), v.minLength(1));

const readable = (text: string) => !Number.isNaN(Date.parse(text));
/** A moment as ISO 8601 text that the browser can read back. */
export const isoTime = v.pipe(v.string(), v.check(readable, 'not a time'));
/** A calendar day, YYYY-MM-DD. */
export const isoDay = v.pipe(v.string(), v.regex(/^\d{4}-\d{2}-\d{2}$/), v.check(readable, 'not a day'));

/** How a payment is made; a split sale is several of these. */
export const PAYMENT_METHODS = ['cash', 'transfer', 'card'] as const;
export const paymentMethod = v.picklist(PAYMENT_METHODS);
export type PaymentMethod = v.InferOutput<typeof paymentMethod>;
export const PAYMENT_MODES = [...PAYMENT_METHODS, 'split'] as const;
export type PaymentMode = (typeof PAYMENT_MODES)[number];

/** One batch of a product at one location of the branch. */
export const batchPlace = v.object({
  batchId: id,
  batchNumber: v.string(),
  expiresOn: isoDay,
  locationId: id,
  locationName: v.string(),
});
/** A batch in the price list's stock, with its base units. */
export const stockBatch = v.object({ ...batchPlace.entries, units: count });
export type StockBatch = v.InferOutput<typeof stockBatch>;
/** Packs a sale takes from one batch. */
export const batchPick = v.object({ ...batchPlace.entries, qty: count });
export type BatchPick = v.InferOutput<typeof batchPick>;
