// "/pos?again={hold id}": a referral sent again. The product of the earlier
// hold is added as from the search, which opens its not-in-stock dialog.
import { useEffect, useRef } from 'react';
import { api } from '../../lib/api/api';
import type { SearchResult } from '../../lib/catalogue';
import type { OfflineRouter } from '../../lib/online';
import { errorText } from '../../utils/format/counterFormat';
import type { AgainFrom } from './ReferralDialog';

export function useSendAgain(
  router: OfflineRouter,
  remember: (from: AgainFrom) => void,
  add: (product: SearchResult) => void,
  fail: (message: string) => void,
): void {
  const latest = useRef({ remember, add, fail });
  useEffect(() => {
    latest.current = { remember, add, fail };
  });
  useEffect(() => {
    const id = new URLSearchParams(globalThis.location.search).get('again');
    if (!id) return;
    router.replace('/pos');
    void (async () => {
      try {
        const hold = (await api.getCustomerHold(id)) as {
          id: string;
          number: string;
          phoneLast4?: string | null;
          productId: string;
          productName: string;
        };
        const found = await api.searchProducts({ search: hold.productName, limit: 10 });
        const product = (Array.isArray(found) ? (found as SearchResult[]) : []).find((p) => p.id === hold.productId);
        if (!product) throw new Error(`${hold.productName} wasn’t found.`);
        latest.current.remember({ holdId: hold.id, last4: hold.phoneLast4 ?? '', number: hold.number });
        latest.current.add(product);
      } catch (error) {
        latest.current.fail(errorText(error));
      }
    })();
    // read once when the counter opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
