// "/pos?again={hold id}": a referral sent again. The product of the earlier
// hold is added as from the search, which opens its not-in-stock dialog.
import { api } from '../../lib/api/api';
import type { SearchResult } from '../../lib/catalogue';
import { errorText } from '../../utils/format/counterFormat';
import type { AgainFrom } from './ReferralDialog';
import { useCounterParameter } from './useCounterParameter';

export function useSendAgain(
  remember: (from: AgainFrom, productId: string) => void,
  add: (product: SearchResult) => void,
  fail: (message: string) => void,
): void {
  useCounterParameter('again', (id) => {
    void (async () => {
      try {
        const hold = await api.getCustomerHold(id);
        const found = await api.searchProducts({ search: hold.productName, limit: 10 });
        const product = found.find((p) => p.id === hold.productId);
        if (!product) throw new Error(`${hold.productName} wasn’t found.`);
        remember({ holdId: hold.id, last4: hold.phoneLast4 ?? '', number: hold.number }, product.id);
        add(product);
      } catch (error) {
        fail(errorText(error));
      }
    })();
  });
}
