// The records the pages keep: in the till store (parts "cache" and "queue"),
// in local storage (the cart, the device record) and the printer settings the
// program keeps. Server records cached whole keep members the pages do not
// read (loose objects), so a write-back never loses them.
import * as v from 'valibot';
import { count, dateText, finiteNumber, schedule, text } from './storedValues';
import { PAYMENT_METHODS, stockBatch } from './values';

const flag = v.boolean();
const maybe = <S extends v.GenericSchema>(schema: S) => v.optional(schema);

// ---- part "cache": what the server answered, cached for offline work ----

export const PackSchema = v.looseObject({
  id: text,
  gtin: maybe(v.nullable(text)),
  units: count(1),
  name: text,
  canSell: flag,
  // a pack nobody priced yet has none
  price: maybe(v.nullable(v.looseObject({ priceKobo: finiteNumber }))),
});
// The same batch as the answers', read leniently: a batch stored without a
// readable date or id is still sold from, not refused.
export const StockBatchSchema = v.looseObject({
  ...stockBatch.entries,
  batchId: text,
  expiresOn: text,
  locationId: text,
  units: finiteNumber,
});
export const PriceListProductSchema = v.looseObject({
  id: text,
  genericName: text,
  strength: text,
  brand: maybe(v.nullable(text)),
  status: text,
  schedule,
  form: text,
  department: text,
  packs: v.array(PackSchema),
  stock: v.array(StockBatchSchema),
});
/** The list around its products: each product is read on its own, so one bad product costs only itself. */
export const PriceListSchema = v.looseObject({ asOf: text, products: v.array(v.unknown()) });

export const TillStaffMemberSchema = v.looseObject({
  id: text,
  name: text,
  initials: text,
  roleLabel: text,
  lastActiveAt: v.nullable(text),
});

export const TillStateSchema = v.looseObject({
  till: v.looseObject({ name: text }),
  shift: v.nullable(
    v.looseObject({
      openedBy: v.looseObject({ id: text, name: text }),
      openedAt: text,
      floatCountedKobo: finiteNumber,
      leftOpen: flag,
    }),
  ),
  floatKobo: finiteNumber,
  sharedTills: flag,
});

export const CredentialClaimsSchema = v.looseObject({
  sub: text,
  dev: text,
  pin: text,
  licenceValidTo: maybe(text),
});
export const OfflineCredentialSchema = v.looseObject({
  credential: text,
  expiresAt: text,
  claims: CredentialClaimsSchema,
});

export const SessionSchema = v.looseObject({
  user: v.looseObject({
    id: v.pipe(text, v.minLength(1)),
    name: text,
    initials: text,
    role: text,
    roleLabel: text,
    branchIds: v.array(text),
    needsTwoStep: flag,
  }),
  branch: v.nullable(v.looseObject({ id: text, name: text, live: flag, kind: text, pharmacistOnDuty: flag })),
  permissions: v.array(text),
  onDuty: flag,
  /** an absent limit is no limit */
  limits: v.looseObject({ discountPct: maybe(finiteNumber), discountKobo: maybe(finiteNumber) }),
  needsStepUp: flag,
  platform: maybe(v.unknown()),
  viewingOnly: maybe(flag),
  surface: maybe(text),
  endsAt: maybe(text),
});

// The session kept in the web view's storage (key "qln-session"), read as
// leniently as earlier versions wrote it: a member of the wrong type takes its
// default, and only a session without a user id is none.
const textOr = (empty: string) => v.fallback(v.string(), empty);
const falseUnlessTrue = v.fallback(v.boolean(), false);
/** The texts of a list; anything else is an empty list. */
const textsOnly = v.fallback(
  v.pipe(
    v.array(v.unknown()),
    v.transform((items) => items.filter((item): item is string => typeof item === 'string')),
  ),
  [],
);
const limitOrNone = v.fallback(v.optional(v.number()), undefined);
const unlessWrong = <S extends v.GenericSchema>(schema: S) => v.fallback(v.optional(schema), undefined);
export const KeptSessionSchema = v.looseObject({
  user: v.looseObject({
    id: v.pipe(text, v.minLength(1)),
    name: textOr(''),
    initials: textOr(''),
    role: textOr(''),
    roleLabel: textOr(''),
    branchIds: textsOnly,
    needsTwoStep: falseUnlessTrue,
  }),
  // a branch without a text id is no branch
  branch: v.fallback(
    v.nullable(
      v.looseObject({
        id: text,
        name: textOr(''),
        live: falseUnlessTrue,
        kind: v.fallback(v.pipe(text, v.minLength(1)), 'community'),
        pharmacistOnDuty: falseUnlessTrue,
      }),
    ),
    null,
  ),
  permissions: textsOnly,
  onDuty: falseUnlessTrue,
  // An absent limit is "no limit", not 0: read as 0 it would send every discount to a manager.
  limits: v.fallback(v.object({ discountPct: limitOrNone, discountKobo: limitOrNone }), {}),
  needsStepUp: falseUnlessTrue,
  platform: maybe(v.unknown()),
  viewingOnly: unlessWrong(flag),
  surface: unlessWrong(text),
  endsAt: unlessWrong(text),
});
export const StoredSessionSchema = v.looseObject({
  session: KeptSessionSchema,
  // A lock flag of the wrong type counts as locked: the next person must use a PIN.
  locked: v.fallback(flag, true),
  // Any mark counts: the server's answer must never replace a PIN sign-in.
  offlinePin: maybe(
    v.pipe(
      v.unknown(),
      v.transform((mark) => mark !== false),
    ),
  ),
});

/** One saved query result of a head-office view. */
export const SavedQuerySchema = v.looseObject({ queryKey: v.array(v.unknown()), data: v.unknown() });
export const SavedHeadOfficeSchema = v.looseObject({ savedAt: finiteNumber, state: v.array(v.unknown()) });

/** A payment attempt the server recorded. */
export const SaleAttemptNoteSchema = v.looseObject({ at: dateText, receiptNumber: maybe(text) });

// ---- part "queue": what the till did offline, and what a sync answered ----

export const SaleLineSchema = v.looseObject({
  packId: text,
  qty: count(1),
  batchId: text,
  locationId: text,
  unitPriceKobo: finiteNumber,
  customerHoldId: maybe(text),
  batchReason: maybe(text),
});
export const SalePaymentSchema = v.looseObject({
  method: v.picklist(PAYMENT_METHODS),
  amountKobo: finiteNumber,
  tenderedKobo: maybe(finiteNumber),
  reference: maybe(text),
  seenInBank: maybe(flag),
});
export const SaleTimingSchema = v.looseObject({
  firstItemAt: text,
  paidAt: text,
  taps: finiteNumber,
  keys: finiteNumber,
  tapsAfterLastItem: finiteNumber,
  scans: finiteNumber,
  searches: finiteNumber,
  quickAdds: finiteNumber,
});
export const OfflineSaleSchema = v.looseObject({
  lines: v.array(SaleLineSchema),
  discount: maybe(v.looseObject({ kind: text, value: finiteNumber })),
  payments: v.array(SalePaymentSchema),
  patientId: maybe(text),
  timing: maybe(SaleTimingSchema),
});
export const SaleSummarySchema = v.looseObject({
  lines: v.array(v.looseObject({ name: text, qty: finiteNumber, lineTotalKobo: finiteNumber })),
  totalKobo: finiteNumber,
  patient: maybe(v.looseObject({ id: text, name: text })),
});

export const SYNC_STATUSES = ['applied', 'clash', 'duplicate', 'rejected'] as const;
export const SyncResultSchema = v.looseObject({
  clientOpId: text,
  status: v.picklist(SYNC_STATUSES),
  receiptNumber: maybe(text),
  saleId: maybe(text),
  error: maybe(v.looseObject({ message: text })),
  original: maybe(text),
});

// A stored result the pages cannot read (a status of a later server, say)
// leaves the record pending: it is sent again, never shown as done.
const storedResult = v.optional(
  v.pipe(
    v.unknown(),
    v.transform((value) => (v.is(SyncResultSchema, value) ? value : undefined)),
  ),
);

export const QueuedSaleSchema = v.looseObject({
  actingUserId: text,
  branchId: text,
  sale: OfflineSaleSchema,
  summary: SaleSummarySchema,
  clientOpId: text,
  offlineNumber: text,
  clientAt: dateText,
  result: storedResult,
  syncedAt: maybe(dateText),
});
export const CountLineSchema = v.looseObject({
  countId: text,
  batchId: text,
  locationId: text,
  countedQty: finiteNumber,
  name: text,
});
export const QueuedCountLineSchema = v.looseObject({
  actingUserId: text,
  countLine: CountLineSchema,
  clientOpId: text,
  clientAt: dateText,
  result: storedResult,
  syncedAt: maybe(dateText),
});
/** A record with `sale` is a sale, any other a count line. */
export const QueuedOperationSchema = v.pipe(
  v.unknown(),
  v.rawTransform(({ dataset, addIssue, NEVER }): QueuedSale | QueuedCountLine => {
    const value = dataset.value;
    const isSale = typeof value === 'object' && value !== null && 'sale' in value;
    const read = isSale ? v.safeParse(QueuedSaleSchema, value) : v.safeParse(QueuedCountLineSchema, value);
    if (read.success) return read.output;
    addIssue({ message: v.summarize(read.issues) });
    return NEVER;
  }),
);

// ---- local storage: the cart and the device record ----

export const CartBatchSchema = v.object({
  batchId: text,
  batchNumber: text,
  expiresOn: text,
  locationId: text,
  reason: text,
});
export const CartHoldSchema = v.object({
  id: text,
  number: text,
  fromBranchName: text,
  batches: v.array(v.object({ batchId: text, locationId: text, packs: count(1) })),
});
const LINE = {
  productId: text,
  packId: text,
  name: text,
  packName: text,
  packUnits: count(1),
  unitPriceKobo: count(0),
  qty: count(1),
  // Lines kept before every line had one stay readable; such a line is not tinted.
  department: v.optional(text, ''),
  schedule: maybe(schedule),
  unavailable: maybe(flag),
  elsewhere: maybe(text),
  detailsToFinish: maybe(flag),
  batch: maybe(CartBatchSchema),
  hold: maybe(CartHoldSchema),
};
export const CartLineSchema = v.object({ key: text, ...LINE });
/** A line of a held sale as the server gives it back: no key. */
export const HeldLineSchema = v.object(LINE);

export const CartPrescriptionLineSchema = v.object({
  lineId: text,
  name: text,
  packName: text,
  packUnits: count(1),
  batchNumber: text,
  packs: count(0),
  unitPriceKobo: count(0),
  totalKobo: count(0),
});
export const CartPrescriptionSchema = v.object({
  prescriptionId: text,
  number: text,
  patient: v.object({ id: text, number: text, name: text }),
  lines: v.array(CartPrescriptionLineSchema),
  totalKobo: count(0),
  checkedBy: maybe(v.object({ name: text })),
  checkedAt: maybe(dateText),
  signOff: v.object({ by: v.object({ name: text }), at: dateText }),
});
export const CartDiscountSchema = v.object({
  /** "percent", or any other word for a fixed amount in kobo */
  kind: text,
  value: v.pipe(finiteNumber, v.minValue(0)),
  approvalToken: maybe(text),
  approvedBy: maybe(text),
});
/** A transfer collected with the sale; `packs` are what it brought, per pack (absent on carts kept before). */
export const CartCollectSchema = v.object({
  id: text,
  number: text,
  packs: maybe(v.array(v.object({ packId: text, qty: count(1) }))),
});
export const CartSchema = v.pipe(
  v.object({
    lines: v.array(CartLineSchema),
    patient: maybe(v.object({ id: text, name: text })),
    prescriptions: maybe(v.array(CartPrescriptionSchema)),
    discount: maybe(CartDiscountSchema),
    collects: maybe(v.array(CartCollectSchema)),
    /** The payment attempt made when Take was pressed: the sale's idempotency key and queued id. */
    attemptId: maybe(text),
  }),
  v.check((cart) => new Set(cart.lines.map((l) => l.key)).size === cart.lines.length, 'two lines share a key'),
);

/** The server puts this before every device token it issues. */
export const DEVICE_TOKEN_PREFIX = 'd1.';
const textOrEmpty = v.fallback(v.string(), '');
export const DeviceRecordSchema = v.union([
  v.object({ none: v.literal(true) }),
  v.object({
    token: v.pipe(text, v.startsWith(DEVICE_TOKEN_PREFIX)),
    branchId: v.pipe(text, v.minLength(1)),
    branchName: textOrEmpty,
    tillName: textOrEmpty,
  }),
]);

// ---- session storage: what a page carries to the next one it opens ----

/** A scan made where nothing can be sold, carried to the counter's search. */
export const CarriedScanSchema = v.object({ text, at: finiteNumber });
export const TOAST_TONES = ['success', 'danger', 'info', 'warning'] as const;
/** The toasts carried to the next page: each is read on its own, so one that does not fit costs only itself. */
export const CarriedToastsSchema = v.array(v.unknown());
export const CarriedToastSchema = v.object({
  id: finiteNumber,
  tone: v.picklist(TOAST_TONES),
  title: text,
  body: maybe(text),
  at: finiteNumber,
});
/** The keys down as the page before went; what is not a key name is none. */
export const CarriedKeysSchema = v.object({
  keys: v.pipe(
    v.array(v.unknown()),
    v.transform((keys) => keys.filter((key): key is string => typeof key === 'string')),
  ),
  at: finiteNumber,
});

// ---- printer.json, as the pages send it and the program answers it ----

// one schema for the pages, the store and the program's answers
export { PrinterSettings as PrinterSettingsSchema } from './native';

// ---- the types, from the schemas ----

// The members a record is known by: a loose record keeps the others when
// stored, but Omit and Pick work on the known ones.
type Known<T> = { [K in keyof T as string extends K ? never : number extends K ? never : K]: T[K] };
type Out<S extends v.GenericSchema> = Known<v.InferOutput<S>>;

export type Pack = Out<typeof PackSchema>;
export type PackPrice = Pack['price'];
export type { StockBatch } from './values';
/** Open: the server's other members come along. */
export type PriceListProduct = v.InferOutput<typeof PriceListProductSchema>;
export interface PriceList {
  asOf: string;
  products: PriceListProduct[];
}
export type TillStaffMember = Out<typeof TillStaffMemberSchema>;
export type TillState = Out<typeof TillStateSchema>;
/** Open: the server's other members come along. */
export type CredentialClaims = v.InferOutput<typeof CredentialClaimsSchema>;
export type OfflineCredential = Out<typeof OfflineCredentialSchema>;
/** Open: the server's other members come along. */
export type Session = v.InferOutput<typeof SessionSchema>;
export interface SavedQuery {
  queryKey: readonly unknown[];
  data: unknown;
}
export interface SavedHeadOffice {
  savedAt: number;
  state: SavedQuery[];
}

export type SaleLine = Out<typeof SaleLineSchema>;
export type SalePayment = Out<typeof SalePaymentSchema>;
export type SaleTiming = Out<typeof SaleTimingSchema>;
export type OfflineSale = Out<typeof OfflineSaleSchema>;
export type SaleSummary = Out<typeof SaleSummarySchema>;
/** Open: the server's other members come along. */
export type SyncResult = v.InferOutput<typeof SyncResultSchema>;
export type QueuedSale = Out<typeof QueuedSaleSchema>;
export type CountLine = Out<typeof CountLineSchema>;
export type QueuedCountLine = Out<typeof QueuedCountLineSchema>;
export type QueuedOperation = QueuedSale | QueuedCountLine;

/** What a sync sends of the queued records, and what it answers. */
export type SyncOp =
  | {
      clientOpId: string;
      type: 'sales.create';
      actingUserId: string;
      clientAt: string;
      payload: OfflineSale & { offlineNumber: string };
    }
  | {
      clientOpId: string;
      type: 'stock.count_line';
      actingUserId: string;
      clientAt: string;
      payload: { countId: string; batchId: string; locationId: string; countedQty: number };
    };
export interface SyncRequest {
  deviceId: string;
  ops: SyncOp[];
  credentials: Record<string, string>;
}
export interface SyncResponse {
  results: SyncResult[];
}

export type CartBatch = Out<typeof CartBatchSchema>;
export type CartHold = Out<typeof CartHoldSchema>;
export type CartLine = Out<typeof CartLineSchema>;
export type CartPrescriptionLine = Out<typeof CartPrescriptionLineSchema>;
export type CartPrescription = Out<typeof CartPrescriptionSchema>;
export type CartDiscount = Out<typeof CartDiscountSchema>;
export type CartCollect = Out<typeof CartCollectSchema>;
export type Cart = Out<typeof CartSchema>;

export type DeviceRecord = Out<typeof DeviceRecordSchema>;
export type CarriedToast = Out<typeof CarriedToastSchema>;
export type { PrinterSettings } from './native';
import type { PrinterSettings } from './native';
export type PrinterConnection =
  | Pick<Extract<PrinterSettings, { connection: 'system' }>, 'connection' | 'printerName'>
  | Pick<Extract<PrinterSettings, { connection: 'network' }>, 'connection' | 'host' | 'port'>;
