// Small schemas the stored records share. Read strictly by type, leniently by
// membership: a member of the wrong type refuses the record, JSON null is not
// an absent member.
import * as v from 'valibot';

export const text = v.string();
/** A whole number of at least `least` (kobo, packs, units). */
export const count = (least = 0) => v.pipe(v.number(), v.safeInteger(), v.minValue(least));
export const finiteNumber = v.pipe(v.number(), v.finite());
/** A time the pages format: text that reads as a date. */
export const dateText = v.pipe(
  v.string(),
  v.check((value) => !Number.isNaN(Date.parse(value)), 'not a date'),
);
export const schedule = v.picklist(['otc', 'pom', 'cd']);
