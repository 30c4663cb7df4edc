// Turns the stored text of a cart back into a cart. The text may come from an
// older version or be damaged, so whatever cannot be a line is dropped and the
// good lines are kept.
import type { Cart, CartLine, CartPrescription } from './cart';

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const isCount = (value: unknown, least: number): value is number =>
  Number.isSafeInteger(value) && (value as number) >= least;

function isLine(value: unknown): value is CartLine {
  if (!isObject(value)) return false;
  return (
    isText(value.key) &&
    isText(value.productId) &&
    isText(value.packId) &&
    isText(value.name) &&
    isText(value.packName) &&
    isText(value.department) &&
    isCount(value.packUnits, 1) &&
    isCount(value.unitPriceKobo, 0) &&
    isCount(value.qty, 1)
  );
}

function isPrescription(value: unknown): value is CartPrescription {
  return (
    isObject(value) &&
    isText(value.prescriptionId) &&
    isObject(value.patient) &&
    isCount(value.totalKobo, 0) &&
    Array.isArray(value.lines) &&
    value.lines.every((line) => isObject(line) && isCount(line.packs, 0))
  );
}

function lines(value: unknown): CartLine[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  return value.filter((line): line is CartLine => {
    if (!isLine(line) || seen.has(line.key)) return false;
    seen.add(line.key);
    return true;
  });
}

/** The cart in `text`; the empty cart for no text or text that is not a cart. */
export function readCart(text: string | null): Cart {
  if (text === null) return { lines: [] };
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return { lines: [] };
  }
  if (!isObject(stored)) return { lines: [] };
  const cart: Cart = { lines: lines(stored.lines) };
  const { patient, prescriptions, discount, collects } = stored;
  if (isObject(patient) && isText(patient.id) && isText(patient.name))
    cart.patient = { id: patient.id, name: patient.name };
  if (Array.isArray(prescriptions)) cart.prescriptions = prescriptions.filter(isPrescription);
  if (isObject(discount) && isText(discount.kind) && Number.isFinite(discount.value)) {
    cart.discount = discount as unknown as Cart['discount'];
  }
  if (Array.isArray(collects)) cart.collects = collects.filter((c) => isObject(c) && isText(c.id)) as Cart['collects'];
  return cart;
}
