// Turns the stored text of a cart back into a cart. Read strictly by type:
// one member of the wrong type (null included) refuses the whole cart, so a
// damaged record can never break the counter while it draws; members the cart
// does not have are ignored.
import type { Cart, CartLine } from './cart';

type Loose = Record<string, unknown>;
type Check = (value: unknown) => boolean;

const isObject = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text: Check = (value) => typeof value === 'string';
const count =
  (least: number): Check =>
  (value) =>
    Number.isSafeInteger(value) && (value as number) >= least;
const oneOf =
  (...words: string[]): Check =>
  (value) =>
    typeof value === 'string' && words.includes(value);
const flag: Check = (value) => typeof value === 'boolean';
const listOf =
  (item: Check): Check =>
  (value) =>
    Array.isArray(value) && value.every(item);

/** A record whose required members pass their checks and whose present optional members pass theirs. */
const record =
  (required: Record<string, Check>, optional: Record<string, Check> = {}): Check =>
  (value) =>
    isObject(value) &&
    Object.entries(required).every(([name, check]) => check(value[name])) &&
    Object.entries(optional).every(([name, check]) => !(name in value) || check(value[name]));

const batch = record({ batchId: text, batchNumber: text, expiresOn: text, locationId: text, reason: text });
const hold = record({
  id: text,
  number: text,
  fromBranchName: text,
  batches: listOf(record({ batchId: text, locationId: text, packs: count(1) })),
});

const LINE = {
  productId: text,
  packId: text,
  name: text,
  packName: text,
  packUnits: count(1),
  unitPriceKobo: count(0),
  qty: count(1),
};
const LINE_OPTIONS = {
  schedule: oneOf('otc', 'pom', 'cd'),
  unavailable: flag,
  elsewhere: text,
  detailsToFinish: flag,
  batch,
  hold,
};

/** A line of a held sale as the server gives it back: no key, the department optional. */
export const isHeldLine = record(LINE, { ...LINE_OPTIONS, department: text });
const isLine = record({ ...LINE, key: text, department: text }, LINE_OPTIONS);

const isPrescription = record(
  {
    prescriptionId: text,
    number: text,
    patient: record({ id: text, number: text, name: text }),
    lines: listOf(
      record({
        lineId: text,
        name: text,
        packName: text,
        packUnits: count(1),
        batchNumber: text,
        packs: count(0),
        unitPriceKobo: count(0),
        totalKobo: count(0),
      }),
    ),
    totalKobo: count(0),
    signOff: record({ by: record({ name: text }), at: text }),
  },
  { checkedBy: record({ name: text }), checkedAt: text },
);

export const isDiscount = record(
  { kind: text, value: (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0 },
  { approvalToken: text, approvedBy: text },
);

const isCart = record(
  { lines: listOf(isLine) },
  {
    patient: record({ id: text, name: text }),
    prescriptions: listOf(isPrescription),
    discount: isDiscount,
    collects: listOf(record({ id: text, number: text }, { packs: listOf(record({ packId: text, qty: count(1) })) })),
    attemptId: text,
  },
);

const uniqueKeys = (lines: readonly CartLine[]) => new Set(lines.map((l) => l.key)).size === lines.length;

/** The cart in `text`; the empty cart for no text or text that is not a whole, sound cart. */
export function readCart(text: string | null): Cart {
  if (text === null) return { lines: [] };
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return { lines: [] };
  }
  if (!isCart(stored) || !uniqueKeys((stored as Cart).lines)) return { lines: [] };
  return stored as Cart;
}
