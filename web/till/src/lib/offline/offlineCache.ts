// What a shared till copies into the store while online, to keep selling offline.
import * as v from 'valibot';
import { api } from '../api';
import { readDeviceView } from '../device/device';
import { tillStore } from '../desktop/tillStore';
import {
  CredentialClaimsSchema,
  OfflineCredentialSchema,
  PriceListProductSchema,
  PriceListSchema,
  SessionSchema,
  TillStaffMemberSchema,
  TillStateSchema,
  type CredentialClaims,
  type OfflineCredential,
  type PriceList,
  type Session,
  type TillStaffMember,
  type TillState,
} from '../records/stored';
import { readStored, readStoredList, readStoredListInSlices } from '../records/storedRead';

const FULL_RELOAD_AFTER_MS = 3_600_000;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

function decodeClaims(token: unknown): CredentialClaims {
  const middle = typeof token === 'string' ? token.split('.')[1] : undefined;
  if (middle === undefined) throw new Error('credential without claims');
  const claims: unknown = JSON.parse(atob(middle.replace(/-/g, '+').replace(/_/g, '/')));
  if (!v.is(CredentialClaimsSchema, claims)) throw new Error('credential claims of the wrong shape');
  return claims;
}

function olderThanAnHour(asOf: string): boolean {
  const time = Date.parse(asOf);
  return !Number.isNaN(time) && time < Date.now() - FULL_RELOAD_AFTER_MS;
}

// A branch's price list is read from the store once per page load and then
// kept: reading and parsing a large list on every keystroke of a search would
// take several frames. A refresh on this page replaces the kept copy.
const priceLists = new Map<string, Promise<PriceList | undefined>>();

const pricesKey = (branchId: string) => `prices:${branchId}`;
const productId = (value: unknown) => (isObject(value) && typeof value.id === 'string' ? value.id : undefined);

// A product that does not fit is left out of the list the pages search; the
// others stay sellable. Tens of thousands of products are read in slices, so
// a cashier typing meanwhile sees each key at once.
async function readPriceList(branchId: string): Promise<PriceList | undefined> {
  const where = `cache/${pricesKey(branchId)}`;
  const list = readStored(PriceListSchema, await tillStore.get('cache', pricesKey(branchId)), where);
  if (!list) return undefined;
  const products = await readStoredListInSlices(
    PriceListProductSchema,
    list.products,
    (product, at) => `${where} product ${productId(product) ?? at}`,
  );
  return { asOf: list.asOf, products };
}

const cached = async <S extends v.GenericSchema>(schema: S, key: string) =>
  readStored(schema, await tillStore.get('cache', key), `cache/${key}`);

export const offlineCache = {
  priceList: {
    get(branchId: string): Promise<PriceList | undefined> {
      const kept = priceLists.get(branchId);
      if (kept) return kept;
      const read = readPriceList(branchId);
      priceLists.set(branchId, read);
      // only a list that was found is kept; a missing one or a failed read is asked for again
      const forget = () => priceLists.get(branchId) === read && priceLists.delete(branchId);
      read.then((list) => list === undefined && forget(), forget);
      return read;
    },
    async refresh(branchId: string): Promise<PriceList> {
      // Merged into the list as stored, so a product this page cannot read is kept for one that can.
      const stored = v.safeParse(PriceListSchema, await tillStore.get('cache', pricesKey(branchId)));
      const cached = stored.success ? stored.output : undefined;
      const changes = await api.getPriceList(cached?.asOf);
      let products: unknown[] = [...(cached?.products ?? [])];
      for (const product of changes.products) {
        const id = productId(product);
        const at = id === undefined ? -1 : products.findIndex((p) => productId(p) === id);
        if (at >= 0) products[at] = product;
        else products.push(product);
      }
      if (!cached || olderThanAnHour(cached.asOf)) products = (await api.getPriceList()).products;
      await tillStore.set('cache', pricesKey(branchId), { asOf: changes.asOf, products });
      const read = readPriceList(branchId);
      priceLists.set(branchId, read);
      return (await read) ?? { asOf: changes.asOf, products: [] };
    },
  },
  tillStaff: {
    async get(branchId: string): Promise<TillStaffMember[] | undefined> {
      const key = `staff:${branchId}`;
      const staff = await cached(v.array(v.unknown()), key);
      return staff && readStoredList(TillStaffMemberSchema, staff, (_member, at) => `cache/${key} member ${at}`);
    },
    set: (branchId: string, staff: TillStaffMember[]) => tillStore.set('cache', `staff:${branchId}`, staff),
  },
  tillState: {
    get: (): Promise<TillState | undefined> => cached(TillStateSchema, 'till-state'),
    set: (state: TillState) => tillStore.set('cache', 'till-state', state),
  },
  credential: {
    get: (userId: string): Promise<OfflineCredential | undefined> =>
      cached(OfflineCredentialSchema, `credential:${userId}`),
    async all(): Promise<OfflineCredential[]> {
      const values = await tillStore.all('cache');
      const credentials = values.filter((value) => isObject(value) && 'credential' in value);
      return readStoredList(
        OfflineCredentialSchema,
        credentials,
        (value) =>
          `cache/credential of ${(isObject(value) && isObject(value.claims) && value.claims.sub) || 'unknown'}`,
      );
    },
    async refresh(userId: string): Promise<void> {
      if (!readDeviceView().sharedTill) return;
      try {
        const answer = await api.getOfflineCredential();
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
    get: (userId: string): Promise<Session | undefined> => cached(SessionSchema, `session:${userId}`),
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
