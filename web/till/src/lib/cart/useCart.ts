// One cart per branch, read from local storage once per page load and then
// kept in memory. Every component of the page shares it through one
// subscriber list; other windows are not watched.
import { useMemo, useSyncExternalStore } from 'react';
import * as v from 'valibot';
import { CartSchema } from '../records/stored';
import { reportStoredFault } from '../records/storedRead';
import { paymentUnsettled, type Cart, type CartItem, type CartLine, type CartPrescription } from './cart';
import { readCart } from './readCart';

export const CART_KEY_PREFIX = 'qln.cart.';
const EMPTY: Cart = Object.freeze({ lines: [] }) as Cart;

const carts = new Map<string, Cart>();
const listeners = new Set<() => void>();
const refusals = new Set<() => void>();

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function read(branchId: string): Cart {
  let cart = carts.get(branchId);
  if (!cart) {
    let text: string | null = null;
    try {
      text = storage()?.getItem(CART_KEY_PREFIX + branchId) ?? null;
    } catch {
      // unreadable storage gives the empty cart
    }
    cart = readCart(text, CART_KEY_PREFIX + branchId);
    carts.set(branchId, cart);
  }
  return cart;
}

// Only a cart with something to sell or someone to sell to outlives the page.
const worthKeeping = (cart: Cart) =>
  cart.lines.length > 0 || cart.patient !== undefined || (cart.prescriptions?.length ?? 0) > 0;

// Written through the schema its reader uses: a cart the reader would refuse
// is never stored, so the last sound one is what the next load finds.
function write(branchId: string, cart: Cart): void {
  const key = CART_KEY_PREFIX + branchId;
  const checked = v.safeParse(CartSchema, cart);
  const next = checked.success ? checked.output : cart;
  carts.set(branchId, next);
  try {
    if (!checked.success) reportStoredFault(key, `Cart not kept: ${v.summarize(checked.issues)}`);
    else if (worthKeeping(next)) storage()?.setItem(key, JSON.stringify(next));
    else storage()?.removeItem(key);
  } catch {
    // the cart lives on in memory until the next page load
  }
  for (const listener of [...listeners]) listener();
}

// A manager's approval holds only for the sale as it was approved.
function withoutApproval(cart: Cart): Cart {
  if (!cart.discount) return cart;
  const { kind, value } = cart.discount;
  return { ...cart, discount: { kind, value } };
}

function freshKey(lines: CartLine[], packId: string): string {
  const taken = new Set(lines.map((l) => l.key));
  let clock = Date.now();
  while (taken.has(`${packId}-${clock}`)) clock += 1;
  return `${packId}-${clock}`;
}

function withoutAttempt(cart: Cart): Cart {
  if (cart.attemptId === undefined) return cart;
  const { attemptId: _attempt, ...rest } = cart;
  return rest;
}

// A cart whose payment is unsettled is refused every change, and whoever
// listens (the counter) says why; clearing it is the cashier's way out.
function change(branchId: string, next: (cart: Cart) => Cart | null): boolean {
  const cart = read(branchId);
  if (paymentUnsettled(cart)) {
    for (const listener of [...refusals]) listener();
    return false;
  }
  const changed = next(cart);
  if (changed) write(branchId, changed);
  return true;
}

export const cartStore = {
  get: read,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },

  /** Called for each change refused because the cart's payment is unsettled. */
  onRefused(listener: () => void): () => void {
    refusals.add(listener);
    return () => refusals.delete(listener);
  },

  set(branchId: string, cart: Cart | ((current: Cart) => Cart)): void {
    change(branchId, (current) => (typeof cart === 'function' ? cart(current) : cart));
  },

  clear(branchId: string): void {
    write(branchId, { lines: [] });
  },

  /** The cart's payment attempt, made and kept with the cart in one write when it has none. */
  beginAttempt(branchId: string): string {
    const cart = read(branchId);
    if (cart.attemptId !== undefined) return cart.attemptId;
    const attemptId = crypto.randomUUID();
    write(branchId, { ...cart, attemptId });
    return attemptId;
  },

  /** Empties the cart only while it is still the one that attempt paid. */
  clearAttempt(branchId: string, attemptId: string): void {
    if (read(branchId).attemptId === attemptId) write(branchId, { lines: [] });
  },

  /** The server refused the attempt, so it recorded nothing: the cart may change again. */
  dropAttempt(branchId: string, attemptId: string): void {
    const cart = read(branchId);
    if (cart.attemptId === attemptId) write(branchId, withoutAttempt(cart));
  },

  add(branchId: string, item: CartItem): void {
    change(branchId, (cart) => {
      const at = cart.lines.findIndex((l) => l.packId === item.packId && !l.batch && !l.hold);
      const lines =
        at >= 0
          ? cart.lines.map((l, i) => (i === at ? { ...l, qty: l.qty + 1 } : l))
          : [...cart.lines, { ...item, key: freshKey(cart.lines, item.packId), qty: 1 }];
      return withoutApproval({ ...cart, lines });
    });
  },

  update(branchId: string, key: string, changes: Partial<Omit<CartLine, 'key'>>): void {
    change(branchId, (cart) =>
      withoutApproval({ ...cart, lines: cart.lines.map((l) => (l.key === key ? { ...l, ...changes } : l)) }),
    );
  },

  addHold(branchId: string, line: Omit<CartLine, 'key'> & { hold: NonNullable<CartLine['hold']> }): void {
    change(branchId, (cart) => {
      if (cart.lines.some((l) => l.hold?.id === line.hold.id)) return withoutApproval(cart);
      return withoutApproval({ ...cart, lines: [...cart.lines, { ...line, key: `hold-${line.hold.id}` }] });
    });
  },

  restore(branchId: string, line: CartLine): void {
    change(branchId, (cart) =>
      cart.lines.some((l) => l.key === line.key) ? null : { ...cart, lines: [...cart.lines, line] },
    );
  },

  remove(branchId: string, key: string): void {
    change(branchId, (cart) => withoutApproval({ ...cart, lines: cart.lines.filter((l) => l.key !== key) }));
  },

  /** False, changing nothing, when the prescription is for another patient than the cart's. */
  addRx(branchId: string, rx: CartPrescription): boolean {
    let added = false;
    change(branchId, (cart) => {
      const prescriptions = cart.prescriptions ?? [];
      if (prescriptions.some((p) => p.patient.id !== rx.patient.id)) return null;
      if (cart.patient && cart.patient.id !== rx.patient.number) return null;
      added = true;
      return {
        ...cart,
        patient: { id: rx.patient.number, name: rx.patient.name },
        prescriptions: [...prescriptions.filter((p) => p.prescriptionId !== rx.prescriptionId), rx],
      };
    });
    return added;
  },

  removeRx(branchId: string, prescriptionId: string): void {
    change(branchId, (cart) => ({
      ...cart,
      prescriptions: (cart.prescriptions ?? []).filter((p) => p.prescriptionId !== prescriptionId),
    }));
  },
};

export type CartOperations = {
  [K in Exclude<keyof typeof cartStore, 'get' | 'subscribe' | 'onRefused'>]: (typeof cartStore)[K] extends (
    branchId: string,
    ...rest: infer A
  ) => infer R
    ? (...rest: A) => R
    : never;
};

/** The branch's cart and its operations; the empty cart before the page runs in the web view. */
export function useCart(branchId: string): CartOperations & { cart: Cart } {
  const cart = useSyncExternalStore(
    cartStore.subscribe,
    () => read(branchId),
    () => EMPTY,
  );
  const operations = useMemo<CartOperations>(
    () => ({
      set: (next) => cartStore.set(branchId, next),
      clear: () => cartStore.clear(branchId),
      beginAttempt: () => cartStore.beginAttempt(branchId),
      clearAttempt: (attemptId) => cartStore.clearAttempt(branchId, attemptId),
      dropAttempt: (attemptId) => cartStore.dropAttempt(branchId, attemptId),
      add: (item) => cartStore.add(branchId, item),
      update: (key, changes) => cartStore.update(branchId, key, changes),
      addHold: (line) => cartStore.addHold(branchId, line),
      restore: (line) => cartStore.restore(branchId, line),
      remove: (key) => cartStore.remove(branchId, key),
      addRx: (rx) => cartStore.addRx(branchId, rx),
      removeRx: (id) => cartStore.removeRx(branchId, id),
    }),
    [branchId],
  );
  return useMemo(() => ({ cart, ...operations }), [cart, operations]);
}
