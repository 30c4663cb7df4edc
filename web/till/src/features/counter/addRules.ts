// What adding to the sale at the counter does, by search or scan, quick pick or
// quick add: the rules that may refuse it (prescription only without a
// pharmacist on duty, controlled drugs, no price) and the line it becomes.
import type { CartItem } from '../../lib/cart';
import type { SearchResult } from '../../lib/catalogue';
import { elsewhereText, nameWithStrength } from '../../utils/format/productLabels';
import type { QuickAdded } from './QuickAddDialog';
import type { QuickPick } from './QuickPicks';

export type Picked = Pick<
  SearchResult,
  'id' | 'genericName' | 'strength' | 'schedule' | 'form' | 'department' | 'packs' | 'availableUnits'
> & {
  detailsToFinish?: boolean;
  elsewhere?: { bucketLabel: string; branchName: string } | null;
  otherBranches?: boolean;
};

export interface Refusal {
  title: string;
  body: string;
  refocus: boolean;
}

export type AddDecision = { kind: 'refuse'; refusal: Refusal } | { kind: 'add'; item: CartItem; unavailable: boolean };

export const POM_LOCKED_BODY = 'prescription-only medicines are locked until a pharmacist signs on';
export const pomLockedTitle = (name: string) => `${name} needs a pharmacist on duty`;

export function decideAdd(product: Picked, onDuty: boolean): AddDecision {
  const name = nameWithStrength(product);
  if (product.schedule === 'cd') {
    return {
      kind: 'refuse',
      refusal: {
        title: `${name} needs a prescription`,
        body: 'controlled drugs are dispensed from the Prescriptions queue with a witness',
        refocus: true,
      },
    };
  }
  if (product.schedule === 'pom' && !onDuty) {
    return { kind: 'refuse', refusal: { title: pomLockedTitle(name), body: POM_LOCKED_BODY, refocus: false } };
  }
  const pack = (product.packs ?? []).find((p) => p.canSell && typeof p.price?.priceKobo === 'number');
  if (!pack) {
    return {
      kind: 'refuse',
      refusal: { title: `${name} has no price`, body: 'a pharmacist or manager sets it in Inventory', refocus: true },
    };
  }
  const item: CartItem = {
    productId: product.id,
    packId: pack.id,
    name: `${name} ${String(product.form ?? '').toLowerCase()}`.trim(),
    packName: pack.name,
    packUnits: pack.units,
    unitPriceKobo: pack.price?.priceKobo ?? 0, // the pack was chosen for its price
    department: product.department,
  };
  if (product.availableUnits < pack.units && !product.detailsToFinish) {
    const elsewhere = elsewhereText(product);
    return {
      kind: 'add',
      unavailable: true,
      item: { ...item, unavailable: true, schedule: product.schedule, ...(elsewhere ? { elsewhere } : {}) },
    };
  }
  return { kind: 'add', unavailable: false, item: product.detailsToFinish ? { ...item, detailsToFinish: true } : item };
}

/** A quick pick: refused while no pharmacist is on duty if prescription only, else its line. */
export function decideQuickPick(p: QuickPick, onDuty: boolean): AddDecision {
  if (p.schedule === 'pom' && !onDuty) {
    return { kind: 'refuse', refusal: { title: pomLockedTitle(p.name), body: POM_LOCKED_BODY, refocus: true } };
  }
  const unavailable = p.availableUnits < p.packUnits;
  return {
    kind: 'add',
    unavailable,
    item: {
      productId: p.productId,
      packId: p.packId,
      name: `${p.name} ${p.form}`.trim(),
      packName: p.packName,
      packUnits: p.packUnits,
      unitPriceKobo: p.unitPriceKobo,
      department: p.department,
      schedule: p.schedule,
      ...(unavailable ? { unavailable: true as const } : {}),
    },
  };
}

/** A product made at the counter by quick add: one unit a pack, its details to finish later. */
export const quickAddedItem = (a: QuickAdded): CartItem => ({
  productId: a.productId,
  packId: a.packId,
  name: a.name,
  packName: a.packName,
  packUnits: 1,
  unitPriceKobo: a.priceKobo,
  detailsToFinish: true,
  department: a.department,
});
