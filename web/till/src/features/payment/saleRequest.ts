// What a paid cart becomes: the sale lines with their batches, the request the
// server takes, and the record and summary the till queues while offline.
import { api } from '../../lib/api/api';
import { ApiError, UNEXPECTED_MESSAGE } from '../../lib/api/apiError';
import { availableLines, coveredCollects, pickRequest, picksByLine, type Cart } from '../../lib/cart';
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
  // a transfer whose packs left the sale is not collected by it
  const collects = coveredCollects(cart);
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

const isText = (v: unknown) => typeof v === 'string' && v !== '';
const isPick = (v: unknown): v is Picked[number] => {
  const p = v as Record<string, unknown> | null;
  return (
    typeof p === 'object' &&
    p !== null &&
    isText(p.batchId) &&
    isText(p.locationId) &&
    Number.isSafeInteger(p.qty) &&
    (p.qty as number) >= 1
  );
};

/**
 * The pickers' answer, read against what was asked: one entry per line, of
 * its pack, whose batches add up to exactly its quantity. Anything else would
 * record fewer (or more) packs than the cart holds, so it refuses the whole answer.
 */
export function coveringPicks(
  wanted: readonly { packId: string; qty: number }[],
  answer: unknown,
): { packId: string; picks: Picked }[] {
  const covers =
    Array.isArray(answer) &&
    answer.length === wanted.length &&
    answer.every((entry: unknown, i) => {
      const e = entry as Record<string, unknown> | null;
      if (typeof e !== 'object' || e === null || e.packId !== wanted[i].packId) return false;
      if (!Array.isArray(e.picks) || !e.picks.every(isPick)) return false;
      return (e.picks as Picked).reduce((n, p) => n + p.qty, 0) === wanted[i].qty;
    });
  if (!covers) throw new ApiError('server', UNEXPECTED_MESSAGE);
  return answer as { packId: string; picks: Picked }[];
}

/** The sale lines of the cart, its batches picked from the cached price list offline, by the server online. */
export async function buildSaleLines(cart: Cart, branchId: string, offline: boolean): Promise<SaleLine[]> {
  const wanted = pickRequest(cart);
  let picked: LinePicks[] | { packId: string; picks: Picked }[] = [];
  if (wanted.length > 0)
    picked = offline ? await pickOffline(branchId, wanted) : coveringPicks(wanted, await api.pickBatches(wanted));
  return saleLines(cart, picked);
}
