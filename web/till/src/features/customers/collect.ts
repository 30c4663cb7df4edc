// Collecting at the till by reference: a stock transfer ("TO-…") that the
// customer takes away with this sale, or an item another branch holds for the
// customer here ("SH-…"). Nothing changes in the cart unless all of it can.
import type { ToastInput } from '../../components/ui';
import { api } from '../../lib/api/api';
import { cartStore, saleTiming, withTransfer, type CartItem } from '../../lib/cart';
import { errorText } from '../../utils/format/counterFormat';
import { nameWithStrength } from '../../utils/format/productLabels';

/** The toast the counter shows for a collection. */
export type Notice = ToastInput;

type Transfer = Awaited<ReturnType<typeof api.getTransferByNumber>>;

interface FoundProduct {
  id: string;
  genericName: string;
  strength: string;
  form?: string;
  department?: string;
  packs?: { id: string; name: string; units: number; canSell?: boolean; price?: { priceKobo: number } | null }[];
}

export const isTransferReference = (reference: string) => /^TO-\d+$/i.test(reference);

/** The counter line of a product's pack, as the search adds it. */
export function counterItem(product: FoundProduct, pack: NonNullable<FoundProduct['packs']>[number]): CartItem {
  return {
    productId: product.id,
    packId: pack.id,
    name: `${nameWithStrength(product)} ${(product.form ?? '').toLowerCase()}`.trim(),
    packName: pack.name,
    packUnits: pack.units,
    unitPriceKobo: pack.price?.priceKobo ?? 0,
    department: product.department ?? '',
  };
}

async function transferItems(transfer: Transfer, branchId: string): Promise<{ item: CartItem; qty: number }[]> {
  if (transfer.collected) throw new Error(`${transfer.number} was collected already.`);
  if (transfer.status !== 'received' && transfer.status !== 'received_with_differences') {
    throw new Error(`${transfer.number} hasn’t arrived yet: scan it in at Receiving first.`);
  }
  const items: { item: CartItem; qty: number }[] = [];
  for (const entry of transfer.items ?? []) {
    const qty = entry.received ?? 0;
    if (qty <= 0) continue;
    const product = (await api.searchProducts({ search: entry.name, branchId, limit: 10 })).find(
      (p) => p.id === entry.productId,
    );
    const pack = product?.packs?.find((p) => p.id === entry.packId && p.canSell && p.price);
    if (!product || !pack) throw new Error(`${entry.name} can’t be sold here: check its price in Inventory.`);
    items.push({ item: counterItem(product, pack), qty });
  }
  return items;
}

async function collectTransfer(reference: string, branchId: string): Promise<Notice> {
  try {
    const transfer = await api.getTransferByNumber(reference);
    const items = await transferItems(transfer, branchId);
    cartStore.set(branchId, (cart) => withTransfer(cart, transfer, items));
    saleTiming.added('search');
    return {
      tone: 'success',
      title: `${transfer.number} added`,
      body: 'Taking payment records that the customer collected it.',
    };
  } catch (error) {
    return { tone: 'danger', title: `${reference} not added`, body: errorText(error) };
  }
}

/** Adds the item held for the customer under this number; a notice only when it fails. */
export async function collectHold(number: string, branchId: string): Promise<Notice | null> {
  try {
    const { hold, unitPriceKobo } = await api.getCustomerHoldAtTill(number);
    cartStore.addHold(branchId, {
      productId: hold.productId,
      packId: hold.packId,
      name: hold.productName,
      packName: hold.packName,
      packUnits: 1,
      unitPriceKobo,
      qty: hold.packs,
      department: '',
      hold: { id: hold.id, number: hold.number, fromBranchName: hold.fromBranchName, batches: hold.batches },
    });
    return null;
  } catch (error) {
    return { tone: 'danger', title: `${number} not added`, body: errorText(error) };
  }
}

/** What the search field's reference entry does; the reference is in upper case. */
export const collectReference = (reference: string, branchId: string): Promise<Notice | null> =>
  isTransferReference(reference) ? collectTransfer(reference, branchId) : collectHold(reference, branchId);
