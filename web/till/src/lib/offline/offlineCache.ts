// What a shared till copies into the store while online, to keep selling offline.
import { api } from '../api/api';
import { readDeviceView } from '../device/device';
import { tillStore } from '../desktop/tillStore';
import type { CredentialClaims, OfflineCredential, PriceList, Session, TillStaffMember, TillState } from './records';

const FULL_RELOAD_AFTER_MS = 3_600_000;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

function decodeClaims(token: unknown): CredentialClaims {
  const middle = typeof token === 'string' ? token.split('.')[1] : undefined;
  if (middle === undefined) throw new Error('credential without claims');
  const claims: unknown = JSON.parse(atob(middle.replace(/-/g, '+').replace(/_/g, '/')));
  if (
    !isObject(claims) ||
    typeof claims.sub !== 'string' ||
    typeof claims.dev !== 'string' ||
    typeof claims.pin !== 'string' ||
    (claims.licenceValidTo !== undefined && typeof claims.licenceValidTo !== 'string')
  ) {
    throw new Error('credential claims of the wrong shape');
  }
  return claims as CredentialClaims;
}

function olderThanAnHour(asOf: string): boolean {
  const time = Date.parse(asOf);
  return !Number.isNaN(time) && time < Date.now() - FULL_RELOAD_AFTER_MS;
}

// A branch's price list is read from the store once per page load and then
// kept: reading and parsing a large list on every keystroke of a search would
// take several frames. A refresh on this page replaces the kept copy.
const priceLists = new Map<string, Promise<PriceList | undefined>>();

export const offlineCache = {
  priceList: {
    get(branchId: string): Promise<PriceList | undefined> {
      const kept = priceLists.get(branchId);
      if (kept) return kept;
      const read = tillStore.get('cache', `prices:${branchId}`) as Promise<PriceList | undefined>;
      priceLists.set(branchId, read);
      // only a list that was found is kept; a missing one or a failed read is asked for again
      const forget = () => priceLists.get(branchId) === read && priceLists.delete(branchId);
      read.then((list) => list === undefined && forget(), forget);
      return read;
    },
    async refresh(branchId: string): Promise<PriceList> {
      const cached = await offlineCache.priceList.get(branchId);
      const changes = await api.getPriceList(cached?.asOf);
      let products = [...(cached?.products ?? [])];
      for (const product of changes.products) {
        const at = products.findIndex((p) => p.id === product.id);
        if (at >= 0) products[at] = product;
        else products.push(product);
      }
      if (!cached || olderThanAnHour(cached.asOf)) products = (await api.getPriceList()).products;
      const list: PriceList = { asOf: changes.asOf, products };
      await tillStore.set('cache', `prices:${branchId}`, list);
      priceLists.set(branchId, Promise.resolve(list));
      return list;
    },
  },
  tillStaff: {
    get: async (branchId: string) =>
      (await tillStore.get('cache', `staff:${branchId}`)) as TillStaffMember[] | undefined,
    set: (branchId: string, staff: TillStaffMember[]) => tillStore.set('cache', `staff:${branchId}`, staff),
  },
  tillState: {
    get: async () => (await tillStore.get('cache', 'till-state')) as TillState | undefined,
    set: (state: TillState) => tillStore.set('cache', 'till-state', state),
  },
  credential: {
    get: async (userId: string) =>
      (await tillStore.get('cache', `credential:${userId}`)) as OfflineCredential | undefined,
    async all(): Promise<OfflineCredential[]> {
      const values = await tillStore.all('cache');
      return values.filter((v): v is OfflineCredential => v !== null && typeof v === 'object' && 'credential' in v);
    },
    async refresh(userId: string): Promise<void> {
      if (!readDeviceView().sharedTill) return;
      try {
        const answer: unknown = await api.getOfflineCredential();
        if (!isObject(answer) || typeof answer.expiresAt !== 'string') throw new Error('not a credential');
        const claims = decodeClaims(answer.credential);
        // The server issues it for whoever its cookie names, which after a PIN
        // sign-in or a switch need not be this person: never file one person's
        // PIN under another's name.
        if (claims.sub !== userId) return;
        await tillStore.set('cache', `credential:${userId}`, { ...answer, claims });
      } catch {
        // the earlier credential stays usable until it expires
      }
    },
  },
  session: {
    get: async (userId: string) => (await tillStore.get('cache', `session:${userId}`)) as Session | undefined,
    set: (session: Session) => tillStore.set('cache', `session:${session.user.id}`, session),
  },
};

export async function refreshOfflineCache(session: Session): Promise<void> {
  if (!readDeviceView().sharedTill || !session.branch) return;
  const branchId = session.branch.id;
  const quietly = (task: () => Promise<unknown>) => task().catch(() => {});
  await Promise.all([
    quietly(() => offlineCache.session.set(session)),
    quietly(() => offlineCache.credential.refresh(session.user.id)),
    quietly(() => offlineCache.priceList.refresh(branchId)),
    quietly(async () => offlineCache.tillStaff.set(branchId, await api.listTillStaff(branchId))),
    quietly(async () => offlineCache.tillState.set(await api.getCurrentShift())),
  ]);
}
