// A made-up price list the size of a large pharmacy's, the same on every run.
import type { PriceListProduct } from '../src/lib/offline/records';

const WORDS = [
  'amlodipine',
  'amoxicillin',
  'artemether',
  'azithromycin',
  'ciprofloxacin',
  'cetirizine',
  'diclofenac',
  'doxycycline',
  'ibuprofen',
  'lisinopril',
  'loratadine',
  'metformin',
  'metronidazole',
  'omeprazole',
  'paracetamol',
  'salbutamol',
  'vitamin',
  'zinc',
  'ferrous',
  'folic',
  'glibenclamide',
  'hydrochlorothiazide',
  'losartan',
  'nifedipine',
];
const BRANDS = ['Emzor', 'Fidson', 'May & Baker', 'GSK', 'Swipha', 'Juhel', 'Evans', null];

function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1_664_525 + 1_013_904_223) >>> 0;
    return state / 2 ** 32;
  };
}

export function priceList(size: number): PriceListProduct[] {
  const next = random(42);
  const pick = <T>(items: readonly T[]) => items[Math.floor(next() * items.length)];
  return Array.from({ length: size }, (_, i) => ({
    id: `prod-${i}`,
    genericName: `${pick(WORDS)} ${pick(WORDS)} ${i}`,
    strength: `${Math.ceil(next() * 1000)}mg`,
    brand: pick(BRANDS),
    status: next() < 0.05 ? 'discontinued' : 'active',
    schedule: pick(['otc', 'pom', 'cd'] as const),
    form: 'Tablet',
    department: 'medicines',
    packs: [
      {
        id: `pack-${i}-a`,
        gtin: String(5_000_000_000_000 + i * 7),
        units: 1,
        name: 'Tablet',
        canSell: true,
        price: { priceKobo: 50 },
      },
      {
        id: `pack-${i}-b`,
        gtin: String(6_000_000_000_000 + i * 7),
        units: 20,
        name: 'Box',
        canSell: true,
        price: { priceKobo: 900 },
      },
    ],
    stock: [
      {
        batchId: `b-${i}-1`,
        batchNumber: 'L1',
        expiresOn: '2028-01-31',
        locationId: 'l1',
        locationName: 'Shelf',
        units: 80,
      },
      {
        batchId: `b-${i}-2`,
        batchNumber: 'L2',
        expiresOn: '2028-06-30',
        locationId: 'l1',
        locationName: 'Shelf',
        units: 40,
      },
    ],
  }));
}

export function scans(count: number): string[] {
  const next = random(7);
  const GS = '\u001d';
  return Array.from({ length: count }, (_, i) => {
    const gtin = String(5_012_345_678_900 + i).padStart(14, '0');
    switch (Math.floor(next() * 4)) {
      case 0:
        return gtin.slice(1);
      case 1:
        return `]C101${gtin}17271231${'10'}L${i}${GS}21S${i}`;
      case 2:
        return `01${gtin}^10LOT${i}`;
      default:
        return `(01)${gtin}(17)270600(10)B ${i}`;
    }
  });
}
