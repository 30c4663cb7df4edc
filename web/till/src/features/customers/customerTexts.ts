// What the customer dialog, held sales and prescriptions to pay say.
import { paymentUnsettled, type Cart, type CartPrescription } from '../../lib/cart';
import { koboText } from '../../utils/format/money';
import { clockTime } from '../../utils/format/timeText';

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export interface PatientMatch {
  id: string;
  recordId?: string;
  name: string;
  age?: number | string;
  sex?: string;
  phoneMasked?: string;
}

export const SEARCH_MIN = 2;
export const SEARCH_HINT = 'Enter at least 2 characters. Confirm the customer’s date of birth.';
export const noPatientText = (text: string) =>
  `No patient matches “${text}”. Sell as a walk-in, or register them from Patients.`;
export const patientLine = (p: PatientMatch) => `${p.id} · ${p.age ?? ''} · ${p.sex ?? ''} · ${p.phoneMasked ?? ''}`;

/** First letters of the first two words, in upper case. */
export const initials = (name: string) =>
  name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((w) => w.charAt(0))
    .join('')
    .toUpperCase();

export interface HeldSale {
  id: string;
  label: string;
  items: number;
  totalKobo: number;
  patient?: { number: string; name: string };
  heldBy: { name: string };
  till: { name: string };
  heldAt: string;
}

export const heldSummary = (h: HeldSale) =>
  `${plural(h.items, 'item', 'items')} · ${koboText(h.totalKobo)}${h.patient ? ` · ${h.patient.name}` : ''}`;
export const heldByText = (h: HeldSale) => `Held by ${h.heldBy.name} on ${h.till.name} at ${clockTime(h.heldAt)}`;

export const HOLD_REASONS = {
  prescription: 'A sale with a prescription cannot be held: take payment now, or clear the sale.',
  heldItem: 'A customer’s held item cannot go into a held sale: sell it now, or remove it.',
  offline: 'Holding a sale needs a connection.',
  nothingInStock: 'Nothing on this sale is in stock here, so there is nothing to hold.',
  unsettled: 'Its payment was started and isn’t confirmed: take the payment again (F8), or clear the sale.',
} as const;

/** Why the cart cannot be held now; empty when it can (given it has lines). */
export function holdReasons(cart: Cart, online: boolean): string[] {
  const reasons: string[] = [];
  if ((cart.prescriptions?.length ?? 0) > 0) reasons.push(HOLD_REASONS.prescription);
  if (cart.lines.some((l) => l.hold)) reasons.push(HOLD_REASONS.heldItem);
  if (cart.lines.length > 0 && cart.lines.every((l) => l.unavailable)) reasons.push(HOLD_REASONS.nothingInStock);
  if (!online) reasons.push(HOLD_REASONS.offline);
  if (paymentUnsettled(cart)) reasons.push(HOLD_REASONS.unsettled);
  return reasons;
}

export const RX_INTRO =
  'Signed off by the pharmacist: identity checked and counselled. They join the sale exactly as prepared.';
export const rxTitle = (rx: CartPrescription) => `${rx.number} · ${rx.patient.name}`;
export const rxLinesText = (rx: CartPrescription) =>
  `${rx.lines.map((l) => `${l.name} × ${l.packs}`).join(', ')} · ${koboText(rx.totalKobo)}`;
export const rxSignedOffText = (rx: CartPrescription) =>
  `Signed off by ${rx.signOff.by.name} at ${clockTime(rx.signOff.at)}`;
export const rxInSaleText = (rx: CartPrescription) => `${rx.number} · ${koboText(rx.totalKobo)}`;

/** Prescriptions awaiting payment that are not in the cart yet. */
export const notInCart = (awaiting: CartPrescription[], cart: Cart) =>
  awaiting.filter((rx) => !(cart.prescriptions ?? []).some((p) => p.prescriptionId === rx.prescriptionId));
