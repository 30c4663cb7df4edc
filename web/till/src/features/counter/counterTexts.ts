// The counter's line, panel and notice texts.
import type { Cart, CartLine, CartPrescription } from '../../lib/cart';
import type { BatchPick } from '../../lib/catalogue';
import { koboText } from '../../utils/format/money';
import { clockTime } from '../../utils/format/timeText';

/** The date that stands for a batch without expiry. */
export const NO_EXPIRY = '2999-12-31';

export const firstTwoWords = (name: string) => name.trim().split(/\s+/).slice(0, 2).join(' ');

export const packLabel = (line: { packName: string; packUnits: number }) =>
  line.packUnits > 1 ? `${line.packName} of ${line.packUnits}` : line.packName;

export function batchText(line: CartLine, picks: readonly BatchPick[] | undefined): string | null {
  if (line.batch) {
    const { batchNumber, expiresOn } = line.batch;
    if (expiresOn === NO_EXPIRY) return `batch ${batchNumber}`;
    const [year, month] = expiresOn.split('-');
    return `batch ${batchNumber}, exp ${month}/${year}`;
  }
  if (picks && picks.length > 0) {
    const many = picks.length > 1;
    return `batch ${picks.map((p) => (many ? `${p.batchNumber} (${p.qty})` : p.batchNumber)).join(', ')}`;
  }
  return null;
}

export interface OutOfStock {
  packId: string;
  available?: number;
}

export function lineTag(line: CartLine, outOfStock: OutOfStock | null): { text: string; danger: boolean } {
  if (outOfStock && outOfStock.packId === line.packId) {
    return { text: `Only ${outOfStock.available ?? 0} in stock`, danger: true };
  }
  if (line.detailsToFinish) return { text: 'Details to finish', danger: false };
  if (line.batch) return { text: `Chosen · ${line.batch.reason}`, danger: false };
  return { text: 'Earliest expiry', danger: false };
}

/** "Dr Ada Bello Obi" reads "A. Bello Obi"; one word stays as it is. */
export function checkerName(name: string): string {
  const words = name
    .replace(/^(?:Dr|Pharm\.)\s+/, '')
    .trim()
    .split(/\s+/);
  if (words.length < 2) return words.join(' ');
  return `${words[0][0]}. ${words.slice(1).join(' ')}`;
}

export function checkedText(rx: CartPrescription): string {
  let text = rx.number;
  if (rx.checkedBy?.name) {
    text += ` · checked by ${checkerName(rx.checkedBy.name)}`;
    if (rx.checkedAt) text += ` at ${clockTime(rx.checkedAt)}`;
  }
  return text;
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const countRowText = (items: number, units: number) =>
  items === 0 ? 'No items' : `${counted(items, 'item', 'items')} · ${counted(units, 'unit', 'units')}`;

export function discountLabel(cart: Cart): string {
  const d = cart.discount;
  if (!d) return 'Discount';
  const kind = d.kind === 'percent' ? `${d.value}%` : 'fixed';
  return `Discount · ${kind}${d.approvedBy ? `, approved by ${d.approvedBy}` : ''}`;
}

export const discountAmountText = (kobo: number) => (kobo !== 0 ? `−${koboText(kobo)}` : koboText(0));

export function clearSaleText(units: number, toPayKobo: number, hasPrescriptions: boolean): string {
  return (
    `Everything in the sale (${counted(units, 'item', 'items')}, ${koboText(toPayKobo)}) is removed. ` +
    (hasPrescriptions ? 'The prescription returns to awaiting payment.' : 'Nothing has been sold yet.')
  );
}

export const initials = (name: string) =>
  name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((w) => w[0] ?? '')
    .join('')
    .toUpperCase();
