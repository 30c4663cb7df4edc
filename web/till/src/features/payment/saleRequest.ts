// What a paid cart becomes: the sale lines with their batches, the request the
// server takes, and the record and summary the till queues while offline.
import type { OfflineSale, SaleLine, SalePayment, SaleSummary, SaleTiming } from '../../lib/offline/queueRecords';

/** The parts of a cart line that a sale reads. */
export interface PaidLine {
  packId: string;
  name: string;
  qty: number;
  unitPriceKobo: number;
  unavailable?: boolean;
  batch?: { batchId: string; locationId: string; reason: string } | null;
  hold?: { id: string; batches: { batchId: string; locationId: string; packs: number }[] } | null;
}

export interface PaidCart {
  lines: PaidLine[];
  patient?: { id: string; name: string };
  prescriptions?: { prescriptionId: string }[];
  discount?: { kind: string; value: number; approvalToken?: string };
  collects?: { id: string }[];
}

/** One line's batches as the price list or the server picked them. */
export interface PickedLine {
  packId: string;
  picks: { batchId: string; locationId: string; qty: number }[];
}

export interface SaleRequest extends OfflineSale {
  discountApprovalToken?: string;
  basketStartedAt?: string;
  collectsTransferIds?: string[];
  prescriptionIds?: string[];
}

const available = (cart: PaidCart) => cart.lines.filter((line) => !line.unavailable);

/** The lines whose batches are still to be picked, as the pickers take them. */
export const linesToPick = (cart: PaidCart) =>
  available(cart)
    .filter((line) => !line.batch && !line.hold)
    .map((line) => ({ packId: line.packId, qty: line.qty }));

export function saleLines(cart: PaidCart, picked: readonly PickedLine[]): SaleLine[] {
  const out: SaleLine[] = [];
  for (const line of available(cart)) {
    const { packId, unitPriceKobo } = line;
    if (line.hold) {
      for (const b of line.hold.batches)
        out.push({ packId, qty: b.packs, batchId: b.batchId, locationId: b.locationId, unitPriceKobo, customerHoldId: line.hold.id });
    } else if (line.batch) {
      const { batchId, locationId, reason } = line.batch;
      out.push({ packId, qty: line.qty, batchId, locationId, unitPriceKobo, batchReason: reason });
    } else {
      for (const pick of picked.find((p) => p.packId === packId)?.picks ?? [])
        out.push({ packId, qty: pick.qty, batchId: pick.batchId, locationId: pick.locationId, unitPriceKobo });
    }
  }
  return out;
}

const discountOf = (cart: PaidCart) => cart.discount && { kind: cart.discount.kind, value: cart.discount.value };

/** Leaves out every member whose value is absent, so the JSON has no such key. */
function present<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, v]) => v !== undefined)) as T;
}

export function offlineSale(
  cart: PaidCart,
  lines: SaleLine[],
  payments: SalePayment[],
  timing: SaleTiming | undefined,
): OfflineSale {
  return present({ lines, discount: discountOf(cart), payments, patientId: cart.patient?.id, timing });
}

export function saleRequest(
  cart: PaidCart,
  lines: SaleLine[],
  payments: SalePayment[],
  timing: SaleTiming | undefined,
  startedAt: string | undefined,
): SaleRequest {
  const collects = cart.collects ?? [];
  const prescriptions = cart.prescriptions ?? [];
  return present({
    lines,
    discount: discountOf(cart),
    discountApprovalToken: cart.discount?.approvalToken,
    payments,
    patientId: cart.patient?.id,
    timing,
    basketStartedAt: startedAt,
    collectsTransferIds: collects.length > 0 ? collects.map((c) => c.id) : undefined,
    prescriptionIds: prescriptions.length > 0 ? prescriptions.map((p) => p.prescriptionId) : undefined,
  });
}

export function saleSummary(cart: PaidCart, totalKobo: number): SaleSummary {
  return present({
    lines: available(cart).map((line) => ({ name: line.name, qty: line.qty, lineTotalKobo: line.qty * line.unitPriceKobo })),
    totalKobo,
    patient: cart.patient && { id: cart.patient.id, name: cart.patient.name },
  });
}
