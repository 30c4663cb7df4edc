// The batches the sale will take, asked of the server and, without a
// connection, of the cached price list. Never retried: a refusal stands until
// the cart changes.
import { useQuery } from '@tanstack/react-query';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import { askOrOffline } from '../../lib/api/offlineFallback';
import { pickRequest, picksByLine, type Cart, type CartLine } from '../../lib/cart';
import { pickOffline } from '../../lib/catalogue';
import type { OutOfStock } from './counterTexts';

export function useSalePicks(cart: Cart, branchId: string) {
  const wanted = pickRequest(cart);
  const key = wanted.map((w) => `${w.packId}:${w.qty}`).join(',');
  const query = useQuery({
    queryKey: ['sale-picks', key],
    queryFn: () =>
      askOrOffline(
        () => api.pickBatches(wanted),
        () => pickOffline(branchId, wanted),
      ),
    enabled: wanted.length > 0,
    retry: false,
    staleTime: Infinity,
  });
  const active = wanted.length > 0;
  const error = active ? query.error : null;
  const outOfStock: OutOfStock | null =
    error instanceof ApiError && error.code === 'out_of_stock'
      ? { available: 0, packId: '', ...(error.details as OutOfStock | undefined) }
      : null;
  const byLine = active && query.data ? picksByLine(cart, query.data) : null;
  const picksFor = (line: CartLine) => byLine?.get(line.key);
  return {
    picksFor,
    outOfStock,
    /** any other failure: shown, but the payment page picks again */
    failure: error && !outOfStock ? error : null,
    fetching: active && query.isFetching,
  };
}
