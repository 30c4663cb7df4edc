// Records the customer tests share.
import type { CartLine, CartPrescription } from '../src/lib/cart';
import type { HeldSale } from '../src/features/customers/customerTexts';
import type { HeldLine } from '../src/features/customers/heldSaleCarts';

export const heldLine: HeldLine = {
  productId: 'p1',
  packId: 'pk1',
  name: 'Paracetamol 500mg tablet',
  packName: 'Box',
  packUnits: 16,
  unitPriceKobo: 50000,
  qty: 2,
};

export const counterLine = (over: Partial<CartLine> = {}): CartLine => ({
  key: 'pk1-1',
  ...heldLine,
  department: 'medicines',
  ...over,
});

const rxLine = (lineId: string, name: string, packs: number, unitPriceKobo: number) => ({
  lineId,
  name,
  packName: 'Box',
  packUnits: 21,
  batchNumber: `B-${lineId}`,
  packs,
  unitPriceKobo,
  totalKobo: packs * unitPriceKobo,
});

/** A prescription for the named patient; with `two` it has a second line. */
export const prescription = (id: string, patient: string, two = false): CartPrescription => {
  const lines = [
    rxLine('l1', 'Amoxicillin 500mg', 1, 120000),
    ...(two ? [rxLine('l2', 'Ibuprofen 200mg', 2, 30000)] : []),
  ];
  return {
    prescriptionId: id,
    number: `RX-${id}`,
    patient: { id: `pt-${patient}`, number: `P-${patient}`, name: patient },
    lines,
    totalKobo: lines.reduce((sum, l) => sum + l.totalKobo, 0),
    signOff: { by: { name: 'Pharm. Bello' }, at: '2026-12-16T08:30:00.000Z' },
  };
};

export const heldSale: HeldSale = {
  id: 'h1',
  label: 'Blue bag',
  items: 1,
  totalKobo: 150000,
  patient: { number: 'P-0042', name: 'Chidi Eze' },
  heldBy: { name: 'Ngozi' },
  till: { name: 'Till 2' },
  heldAt: '2026-12-16T09:15:00.000Z',
};
