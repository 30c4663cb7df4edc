// The hosted API's answers as the pages read them. The API layer parses each
// answer with its schema; what does not fit never reaches a page.
import * as v from 'valibot';
import { batchPick, batchPlace, count, id, isoTime, kobo, paymentMethod, priceKobo, stockBatch } from './values';
import {
  CartDiscountSchema,
  HeldLineSchema,
  OfflineCredentialSchema,
  SessionSchema,
  TillStaffMemberSchema,
} from './stored';

const schedule = v.picklist(['otc', 'pom', 'cd']);
const optionalText = v.optional(v.nullable(v.string()));

/** A pack of a product as it is sold; a pack without a price cannot be sold. */
export const productPack = v.object({
  id,
  gtin: optionalText,
  units: v.pipe(count, v.minValue(1)),
  name: v.string(),
  canSell: v.boolean(),
  price: v.optional(v.nullable(v.object({ priceKobo }))),
});

/** Where else a product is, as the online answers give it. */
const elsewhere = v.object({ bucketLabel: v.string(), branchName: v.string() });

/** A product of the price list, which the online search answers in the same shape. */
export const product = v.object({
  id,
  genericName: v.string(),
  strength: v.string(),
  brand: optionalText,
  status: v.string(),
  schedule,
  form: v.string(),
  department: v.string(),
  detailsToFinish: v.optional(v.boolean()),
  elsewhere: v.optional(v.nullable(elsewhere)),
  otherBranches: v.optional(v.boolean()),
  packs: v.array(productPack),
  stock: v.array(stockBatch),
});
export type Product = v.InferOutput<typeof product>;

export const searchResult = v.object({ ...product.entries, availableUnits: count });
export type SearchResult = v.InferOutput<typeof searchResult>;
export const searchAnswer = v.array(searchResult);

/** The batches picked for one line of the sale. */
export const linePicks = v.object({
  packId: id,
  productId: id,
  unitPriceKobo: v.nullable(priceKobo),
  picks: v.array(batchPick),
});
export type LinePicks = v.InferOutput<typeof linePicks>;
export const pickAnswer = v.object({ lines: v.array(linePicks) });

/** A batch of the product's stock at the branch, with its state; `qty` in base units. */
export const locationBatch = v.object({ ...batchPlace.entries, qty: count, state: v.string() });
export type LocationBatch = v.InferOutput<typeof locationBatch>;
export const productStockAnswer = v.object({ batches: v.array(locationBatch) });

export const quickPick = v.object({
  productId: id,
  packId: id,
  name: v.string(),
  form: v.string(),
  packName: v.string(),
  packUnits: v.pipe(count, v.minValue(1)),
  unitPriceKobo: priceKobo,
  department: v.string(),
  schedule,
  availableUnits: count,
});
export type QuickPick = v.InferOutput<typeof quickPick>;
export const quickPicksAnswer = v.array(quickPick);

export const quickAdded = v.object({
  productId: id,
  packId: id,
  name: v.string(),
  packName: v.string(),
  priceKobo,
  department: v.optional(v.string()),
  approvedBy: v.string(),
});
export type QuickAddAnswer = v.InferOutput<typeof quickAdded>;

export const salesSettings = v.object({
  departments: v.optional(
    v.array(
      v.object({
        key: v.string(),
        colour: v.optional(v.string()),
        label: v.optional(v.string()),
        enabled: v.optional(v.boolean()),
        taxCode: optionalText,
      }),
    ),
  ),
});
export type SalesSettings = v.InferOutput<typeof salesSettings>;

export const approval = v.object({ approvalToken: id, approvedBy: v.optional(v.string()) });
export type ApprovalAnswer = v.InferOutput<typeof approval>;

export const holdsSent = v.object({ sentToday: count, stillHeld: v.optional(count) });

export const otherBranch = v.object({
  branchId: id,
  name: v.string(),
  distanceKm: v.nullable(v.number()),
  bucket: v.string(),
  bucketLabel: v.string(),
  openNow: v.boolean(),
  openUntil: v.optional(v.string()),
  phone: v.optional(v.string()),
  address: v.optional(v.string()),
  sendThere: v.string(),
});
export type OtherBranch = v.InferOutput<typeof otherBranch>;
export const networkAnswer = v.object({
  status: v.string(),
  count,
  nearestKm: v.nullable(v.number()),
  lowestPriceKobo: v.nullable(priceKobo),
});
export type NetworkAnswer = v.InferOutput<typeof networkAnswer>;
export const whereElse = v.object({
  otherBranches: v.boolean(),
  branches: v.array(otherBranch),
  network: networkAnswer,
});
export type WhereElse = v.InferOutput<typeof whereElse>;
export const networkRequest = v.object({ outcome: v.string(), pharmacist: v.optional(v.string()) });

/** A customer hold made at the counter: the stock kept at another branch. */
export const customerHold = v.object({
  id,
  number: v.string(),
  packs: v.pipe(count, v.minValue(1)),
  atBranchName: v.string(),
  atAddress: v.optional(v.string()),
  atPhone: v.optional(v.string()),
  heldUntil: isoTime,
  phoneLast4: optionalText,
  textSent: v.boolean(),
  fromBranchName: v.string(),
  undoUntil: isoTime,
});
export type CustomerHold = v.InferOutput<typeof customerHold>;
/** A hold looked up again to send the customer once more. */
export const holdToSendAgain = v.object({
  id,
  number: v.string(),
  phoneLast4: optionalText,
  productId: id,
  productName: v.string(),
});

/** A recorded sale: the till needs its receipt number; the rest is passed on as it came. */
export const recordedSale = v.looseObject({ receiptNumber: id });

const receiptPayment = v.object({
  method: paymentMethod,
  amountKobo: priceKobo,
  tenderedKobo: v.optional(priceKobo),
  reference: v.optional(v.string()),
  seenInBank: v.optional(v.boolean()),
});
/** A sale as the server answers it, for its receipt. */
export const serverSale = v.object({
  id,
  receiptNumber: id,
  soldAt: isoTime,
  branchName: v.string(),
  branchAddress: optionalText,
  vatTin: optionalText,
  patient: v.optional(v.nullable(v.object({ id: v.string(), name: v.string() }))),
  lines: v.array(v.object({ name: v.string(), qty: count, taxRateBp: v.optional(count), lineTotalKobo: kobo })),
  discount: v.optional(
    v.nullable(v.object({ kobo: priceKobo, approvedBy: v.optional(v.nullable(v.object({ name: v.string() }))) })),
  ),
  totalKobo: kobo,
  taxLines: v.optional(v.array(v.object({ label: v.string(), kobo }))),
  vatExemptKobo: v.optional(priceKobo),
  payments: v.array(receiptPayment),
  changeKobo: priceKobo,
  soldBy: v.object({ name: v.string() }),
  till: v.object({ name: v.string() }),
});
export type ServerSale = v.InferOutput<typeof serverSale>;
export const receiptSent = v.object({ to: v.string() });

/** The user's branches; only how many there are is read. */
export const branchesAnswer = v.array(v.unknown());

/** A patient found by the customer search; `id` is the patient's number once the API layer has read it. */
export const patientMatch = v.object({
  id: v.string(),
  number: v.string(),
  name: v.string(),
  age: v.optional(v.union([count, v.string()])),
  sex: v.optional(v.string()),
  phoneMasked: v.optional(v.string()),
});
export const patientsAnswer = v.object({ items: v.array(patientMatch) });

export const heldSale = v.object({
  id,
  label: v.string(),
  items: count,
  totalKobo: priceKobo,
  patient: v.optional(v.object({ number: v.string(), name: v.string() })),
  heldBy: v.object({ name: v.string() }),
  till: v.object({ name: v.string() }),
  heldAt: isoTime,
});
export type HeldSale = v.InferOutput<typeof heldSale>;
export const heldSalesAnswer = v.array(heldSale);
/** A held sale taken back, read as strictly as a kept cart: a line of the wrong shape would break the counter while it draws. */
export const resumedHeldSale = v.object({
  cart: v.object({ lines: v.array(HeldLineSchema), discount: v.optional(CartDiscountSchema) }),
});
export type ResumedHeldSale = v.InferOutput<typeof resumedHeldSale>;

/** A prescription prepared and signed off, waiting to be paid at the counter. */
export const awaitingPrescription = v.object({
  prescriptionId: id,
  number: v.string(),
  patient: v.object({ id: v.string(), number: v.string(), name: v.string() }),
  lines: v.array(
    v.object({
      lineId: id,
      name: v.string(),
      packName: v.string(),
      packUnits: v.pipe(count, v.minValue(1)),
      batchNumber: v.string(),
      packs: count,
      unitPriceKobo: priceKobo,
      totalKobo: priceKobo,
    }),
  ),
  totalKobo: priceKobo,
  checkedBy: v.optional(v.object({ name: v.string() })),
  checkedAt: v.optional(isoTime),
  signOff: v.object({ by: v.object({ name: v.string() }), at: isoTime }),
});
export const awaitingPrescriptionsAnswer = v.array(awaitingPrescription);

/** A stock transfer the customer collects with the sale. */
export const transfer = v.object({
  id,
  number: v.string(),
  collected: v.optional(v.boolean()),
  status: v.optional(v.string()),
  items: v.optional(v.array(v.object({ name: v.string(), productId: id, packId: id, received: v.optional(count) }))),
});

/** Stock another branch holds here for a customer, looked up by its number. */
export const holdAtTill = v.object({
  hold: v.object({
    id,
    number: v.string(),
    fromBranchName: v.string(),
    batches: v.array(v.object({ batchId: id, locationId: id, packs: v.pipe(count, v.minValue(1)) })),
    productId: id,
    packId: id,
    productName: v.string(),
    packName: v.string(),
    packs: v.pipe(count, v.minValue(1)),
  }),
  unitPriceKobo: priceKobo,
});

// ---- sign-in, the session and the till's own answers, read as the till caches them ----

/** The session itself, as the session, switch-user and step-up calls answer it. */
export const session = SessionSchema;
/** Answers carrying the session they sign in. */
export const sessionAnswer = v.looseObject({ session: SessionSchema });
const ticketed = { ticket: v.optional(v.string()) };
/** The sign-in's answer: signed in, or the step it waits on. */
export const signInAnswer = v.variant('status', [
  v.looseObject({ status: v.literal('ok'), session: SessionSchema }),
  v.looseObject({
    status: v.picklist(['two_step_required', 'two_step_setup', 'device_approval_required']),
    ...ticketed,
  }),
]);
export type SignInAnswer = v.InferOutput<typeof signInAnswer>;
/** A sign-in held for the device's approval: signed in, or still waiting. */
export const heldSignInAnswer = v.variant('status', [
  v.looseObject({ status: v.literal('ok'), session: SessionSchema }),
  v.looseObject({ status: v.literal('waiting'), ...ticketed }),
]);
export type HeldSignInAnswer = v.InferOutput<typeof heldSignInAnswer>;

export const tillStaffAnswer = v.array(TillStaffMemberSchema);
/** The claims are read from the credential itself. */
export const offlineCredentialAnswer = v.omit(OfflineCredentialSchema, ['claims']);
/** Each result is read on its own: one the pages cannot read leaves only its record pending. */
export const syncAnswer = v.looseObject({ results: v.array(v.unknown()) });

export const syncClash = v.looseObject({
  id,
  productName: v.string(),
  stockBefore: v.number(),
  stockAfter: v.number(),
  saleIds: v.array(v.string()),
});
export type SyncClash = v.InferOutput<typeof syncClash>;
export const syncClashesAnswer = v.array(syncClash);
