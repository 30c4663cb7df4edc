// Held sales: park the sale on the server, and resume one at any till here.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Button, Dialog, EmptyState, useToast } from '../../components/ui';
import { api } from '../../lib/api/api';
import { useOnline } from '../../lib/online';
import { cartStore, hasSaleItems, saleTiming, useCart } from '../../lib/cart';
import { today } from '../../lib/catalogue';
import { errorText } from '../../utils/format/counterFormat';
import { heldByText, heldSummary, holdReasons, type HeldSale } from './customerTexts';
import { afterHold, expiredBatchesText, heldCartOf, resumedCart, withoutExpiredBatches } from './heldSaleCarts';
import './customers.css';

const REFRESH_MS = 30_000;
export const heldSalesKey = (branchId: string) => ['held-sales', branchId] as const;

export function useHeldSales(branchId: string) {
  const online = useOnline();
  return useQuery({
    queryKey: heldSalesKey(branchId),
    queryFn: () => api.listHeldSales(),
    enabled: online,
    refetchInterval: REFRESH_MS,
  });
}

interface Props {
  branchId: string;
}

/** The counter's "Held Sales {count}" button with its dialog. */
export function HeldSales({ branchId }: Props) {
  const [open, setOpen] = useState(false);
  const online = useOnline();
  const notify = useToast();
  const { cart } = useCart(branchId);
  const held = useHeldSales(branchId);
  const queryClient = useQueryClient();
  const refresh = () => void queryClient.invalidateQueries({ queryKey: heldSalesKey(branchId) });
  const list = online ? (held.data ?? []) : [];
  const busyCart = hasSaleItems(cart);

  const discard = useMutation({
    mutationFn: (sale: HeldSale) => api.discardHeldSale(sale.id),
    onError: (error) => notify({ tone: 'danger', title: 'Sale not cleared', body: errorText(error) }),
    onSettled: refresh,
  });
  const resume = useMutation({
    mutationFn: async (sale: HeldSale) => resumedCart(sale, await api.resumeHeldSale(sale.id)),
    onSuccess: (resumed) => {
      saleTiming.reset();
      const { cart: sellable, expired } = withoutExpiredBatches(resumed, today());
      cartStore.set(branchId, sellable);
      setOpen(false);
      if (expired.length > 0)
        notify({ tone: 'danger', title: 'Expired batch taken off', body: expiredBatchesText(expired) });
    },
    onError: (error) => notify({ tone: 'danger', title: 'Sale not resumed', body: errorText(error) }),
    onSettled: refresh,
  });

  return (
    <>
      <Button variant="secondary" icon="clock" disabled={list.length === 0} onClick={() => setOpen(true)}>
        Held Sales {list.length}
      </Button>
      <Dialog open={open} onClose={() => setOpen(false)} title="Held Sales" width={560}>
        {list.length === 0 ? (
          <EmptyState icon="inbox" title="No held sales at this branch." />
        ) : (
          <>
            {busyCart && (
              <p className="customer-hint">Finish, hold or clear the sale on the till before resuming another.</p>
            )}
            <ul className="held-list">
              {list.map((sale) => (
                <li key={sale.id} className="held-item">
                  <div>
                    <strong>{sale.label}</strong>
                    <span className="customer-line">{heldSummary(sale)}</span>
                    <span className="customer-line">{heldByText(sale)}</span>
                  </div>
                  <div className="held-actions">
                    <Button
                      variant="ghost"
                      size="sm"
                      loading={discard.isPending && discard.variables?.id === sale.id}
                      onClick={() => discard.mutate(sale)}
                    >
                      Clear
                    </Button>
                    <Button
                      size="sm"
                      disabled={busyCart}
                      loading={resume.isPending && resume.variables?.id === sale.id}
                      onClick={() => resume.mutate(sale)}
                    >
                      Resume Sale
                    </Button>
                  </div>
                </li>
              ))}
            </ul>
          </>
        )}
      </Dialog>
    </>
  );
}

/** "Hold Sale" and, while the cart has lines, the reasons that forbid it. */
export function useHoldSale({ branchId }: Props) {
  const online = useOnline();
  const notify = useToast();
  const { cart } = useCart(branchId);
  const queryClient = useQueryClient();
  const reasons = cart.lines.length > 0 ? holdReasons(cart, online) : [];
  const hold = useMutation({
    mutationFn: async () => {
      const held = cartStore.get(branchId);
      await api.holdSale(heldCartOf(held), held.patient?.id);
      return held;
    },
    onSuccess: (held) => {
      cartStore.set(branchId, (now) => afterHold(now, held));
      saleTiming.reset();
      void queryClient.invalidateQueries({ queryKey: heldSalesKey(branchId) });
      notify({ tone: 'success', title: 'Sale held', body: 'any till here can resume it from Held Sales' });
    },
    onError: (error) => notify({ tone: 'danger', title: 'Sale not held', body: errorText(error) }),
  });
  return {
    reasons,
    canHold: cart.lines.length > 0 && reasons.length === 0,
    busy: hold.isPending,
    hold: () => hold.mutate(),
  };
}

export function HoldSaleButton(props: Props & { onHolding?: (busy: boolean) => void }) {
  const { canHold, busy, hold } = useHoldSale(props);
  const { onHolding } = props;
  useEffect(() => onHolding?.(busy), [busy, onHolding]);
  // Told in the press itself: the hold's pending state reaches the counter a few
  // frames later, and an F8 in between would take payment for the sale being held.
  const holdNow = () => {
    onHolding?.(true);
    hold();
  };
  return (
    <Button variant="secondary" disabled={!canHold} loading={busy} onClick={holdNow}>
      Hold Sale
    </Button>
  );
}

export function HoldReasons(props: Props) {
  const { reasons } = useHoldSale(props);
  if (reasons.length === 0) return null;
  return (
    <ul className="hold-reasons">
      {reasons.map((r) => (
        <li key={r}>{r}</li>
      ))}
    </ul>
  );
}
