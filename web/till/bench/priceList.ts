// A made-up price list the size of a large pharmacy's, the same on every run.
import type { PriceListProduct } from '../src/lib/offline/records';
import { pack, priceListProduct, stockBatch } from '../test/priceLists';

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
  return Array.from({ length: size }, (_, i) =>
    priceListProduct(`prod-${i}`, {
      genericName: `${pick(WORDS)} ${pick(WORDS)} ${i}`,
      strength: `${Math.ceil(next() * 1000)}mg`,
      brand: pick(BRANDS),
      status: next() < 0.05 ? 'discontinued' : 'active',
      schedule: pick(['otc', 'pom', 'cd'] as const),
      packs: [
        pack(`pack-${i}-a`, String(5_000_000_000_000 + i * 7), 1, 'Tablet', 50),
        pack(`pack-${i}-b`, String(6_000_000_000_000 + i * 7), 20, 'Box', 900),
      ],
      stock: [stockBatch(`b-${i}-1`, 80, '2028-01-31'), stockBatch(`b-${i}-2`, 40, '2028-06-30')],
    }),
  );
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
