// What the hosted application keeps in part "cache" for its own views: the
// inbox's saved items and the head-office views' saved query results. The
// compiled-in pages show neither; they only forget them at the right times.
import * as v from 'valibot';
import { tillStore } from '../desktop/tillStore';
import { SavedHeadOfficeSchema, SavedQuerySchema, type SavedHeadOffice, type SavedQuery } from '../records/stored';
import { readStored } from '../records/storedRead';

export const INBOX_PREFIX = 'inbox:';
export const INBOX_LOOK_PREFIX = 'qln:inbox-look:';
export const HEAD_OFFICE_PREFIX = 'head-office:';
/** How long saved head-office results stay worth restoring: seven days. */
export const HEAD_OFFICE_KEEP_MS = 604_800_000;

export type { SavedHeadOffice, SavedQuery };

async function deleteKeys(keep: (key: string) => boolean): Promise<void> {
  const keys = await tillStore.keys('cache');
  for (const key of keys.filter((k) => !keep(k))) await tillStore.delete('cache', key);
}

/** Deletes the saved inbox: its entries in the store and the local-storage marks of what was seen. */
export async function forgetInbox(): Promise<void> {
  try {
    const looks: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.startsWith(INBOX_LOOK_PREFIX)) looks.push(key);
    }
    for (const key of looks) localStorage.removeItem(key);
  } catch {
    // the pages never stop for a storage failure
  }
  await deleteKeys((key) => !key.startsWith(INBOX_PREFIX));
}

export const headOfficeCache = {
  /**
   * The user's saved results when at most seven days old; other users' saved
   * results are deleted on the way.
   */
  async load(userId: string, now: number = Date.now()): Promise<SavedHeadOffice | null> {
    const own = HEAD_OFFICE_PREFIX + userId;
    await deleteKeys((key) => !key.startsWith(HEAD_OFFICE_PREFIX) || key === own);
    const saved = readStored(SavedHeadOfficeSchema, await tillStore.get('cache', own), `cache/${own}`);
    if (!saved || now - saved.savedAt > HEAD_OFFICE_KEEP_MS) return null;
    const state = saved.state.flatMap((query) => {
      const read = v.safeParse(SavedQuerySchema, query);
      return read.success ? [read.output] : [];
    });
    return { savedAt: saved.savedAt, state };
  },
  save(userId: string, state: SavedQuery[], now: number = Date.now()): Promise<void> {
    return tillStore.set('cache', HEAD_OFFICE_PREFIX + userId, { savedAt: now, state });
  },
  /** At sign-out: every user's saved results. */
  dropAll(): Promise<void> {
    return deleteKeys((key) => !key.startsWith(HEAD_OFFICE_PREFIX));
  },
};
