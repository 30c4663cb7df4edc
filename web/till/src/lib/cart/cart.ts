// The sale on the counter, as kept per branch in local storage.

export interface CartBatch {
  batchId: string;
  batchNumber: string;
  expiresOn: string;
  locationId: string;
  reason: string;
}

export interface CartHold {
  id: string;
  number: string;
  fromBranchName: string;
  batches: { batchId: string; locationId: string; packs: number }[];
}

export interface CartLine {
  key: string;
  productId: string;
  packId: string;
  name: string;
  packName: string;
  packUnits: number;
  unitPriceKobo: number;
  qty: number;
  department: string;
  schedule?: 'otc' | 'pom' | 'cd';
  unavailable?: true;
  elsewhere?: string;
  detailsToFinish?: true;
  batch?: CartBatch;
  hold?: CartHold;
}

export interface CartPrescriptionLine {
  lineId: string;
  name: string;
  packName: string;
  packUnits: number;
  batchNumber: string;
  packs: number;
  unitPriceKobo: number;
  totalKobo: number;
}

export interface CartPrescription {
  prescriptionId: string;
  number: string;
  patient: { id: string; number: string; name: string };
  lines: CartPrescriptionLine[];
  totalKobo: number;
  checkedBy?: { name: string };
  checkedAt?: string;
  signOff: { by: { name: string }; at: string };
}

export interface CartDiscount {
  /** "percent", or any other word for a fixed amount in kobo */
  kind: string;
  value: number;
  approvalToken?: string;
  approvedBy?: string;
}

export interface Cart {
  lines: CartLine[];
  patient?: { id: string; name: string };
  prescriptions?: CartPrescription[];
  discount?: CartDiscount;
  collects?: CartCollect[];
  /** The payment attempt made when Take was pressed: the sale's idempotency key and queued id. */
  attemptId?: string;
}

/** A transfer collected with the sale; `packs` are what it brought, per pack (absent on carts kept before). */
export interface CartCollect {
  id: string;
  number: string;
  packs?: { packId: string; qty: number }[];
}

/** What `add` takes: a line before the store gives it its key and quantity. */
export type CartItem = Omit<CartLine, 'key' | 'qty'>;

export const PHARMACIST_ROLES = ['pharmacist', 'hospital_pharmacist', 'superintendent'] as const;
