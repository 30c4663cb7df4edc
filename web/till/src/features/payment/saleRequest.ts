// What a paid cart becomes: the sale lines with their batches, the request the
// server takes, and the record and summary the till queues while offline.
import { api } from '../../lib/api/api';
import { availableLines, pickRequest, picksByLine, type Cart } from '../../lib/cart';
import { pickOffline, type LinePicks } from '../../lib/catalogue';
import type { OfflineSale, SaleLine, SalePayment, SaleSummary, SaleTiming } from '../../lib/offline/queueRecords';

export interface SaleRequest extends OfflineSale {
  discountApprovalToken?: string;
  basketStartedAt?: string;
  collectsTransferIds?: string[];
  prescriptionIds?: string[];
}

type Picked = Pick<LinePicks['picks'][number], 'batchId' | 'locationId' | 'qty'>[];

/** The sale lines of the cart; `picked` answers the lines of `pickRequest` (cart), in that order. */
export function saleLines(cart: Cart, picked: readonly { picks: Picked }[]): SaleLine[] {
  const picks = picksByLine(cart, picked);
  const out: SaleLine[] = [];
  for (const line of availableLines(cart)) {
    const { packId, unitPriceKobo } = line;
    if (line.hold) {
      for (const b of line.hold.batches)
        out.push({
          packId,
          qty: b.packs,
          batchId: b.batchId,
          locationId: b.locationId,
          unitPriceKobo,
          customerHoldId: line.hold.id,
        });
    } else if (line.batch) {
      const { batchId, locationId, reason } = line.batch;
      out.push({ packId, qty: line.qty, batchId, locationId, unitPriceKobo, batchReason: reason });
    } else {
      for (const pick of picks.get(line.key) ?? [])
        out.push({ packId, qty: pick.qty, batchId: pick.batchId, locationId: pick.locationId, unitPriceKobo });
    }
  }
  return out;
}

const discountOf = (cart: Cart) => cart.discount && { kind: cart.discount.kind, value: cart.discount.value };

/** Leaves out every member whose value is absent, so the JSON has no such key. */
function present<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, v]) => v !== undefined)) as T;
}

export function offlineSale(
  cart: Cart,
  lines: SaleLine[],
  payments: SalePayment[],
  timing: SaleTiming | undefined,
): OfflineSale {
  return present({ lines, discount: discountOf(cart), payments, patientId: cart.patient?.id, timing });
}

export function saleRequest(
  cart: Cart,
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

export function saleSummary(cart: Cart, totalKobo: number): SaleSummary {
  return present({
    lines: availableLines(cart).map((line) => ({
      name: line.name,
      qty: line.qty,
      lineTotalKobo: line.qty * line.unitPriceKobo,
    })),
    totalKobo,
    patient: cart.patient && { id: cart.patient.id, name: cart.patient.name },
  });
}

/** The sale lines of the cart, its batches picked from the cached price list offline, by the server online. */
export async function buildSaleLines(cart: Cart, branchId: string, offline: boolean): Promise<SaleLine[]> {
  const wanted = pickRequest(cart);
  let picked: LinePicks[] = [];
  if (wanted.length > 0)
    picked = offline
      ? await pickOffline(branchId, wanted)
      : ((await api.pickBatches(wanted)) as unknown as LinePicks[]);
  return saleLines(cart, picked);
}
