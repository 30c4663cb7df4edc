// Prescriptions that a pharmacist has prepared and signed off, paid at the till.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button, Dialog, EmptyState, useToast } from '../../components/ui';
import { api } from '../../lib/api/api';
import { useOnline } from '../../lib/online';
import { paymentUnsettled, saleTiming, useCart, type CartPrescription } from '../../lib/cart';
import { notInCart, RX_INTRO, rxInSaleText, rxLinesText, rxSignedOffText, rxTitle } from './customerTexts';
import './customers.css';

const REFRESH_MS = 30_000;

/** The counter's "Prescriptions to Pay {count}" button with its dialog. */
export function PrescriptionsToPay({ branchId }: { branchId: string }) {
  const online = useOnline();
  const notify = useToast();
  const [open, setOpen] = useState(false);
  const { cart, addRx, removeRx } = useCart(branchId);
  const awaiting = useQuery({
    queryKey: ['awaiting-rx', branchId],
    queryFn: () => api.listAwaitingRx(),
    enabled: online,
    refetchInterval: REFRESH_MS,
  });
  const list = online ? notInCart(awaiting.data ?? [], cart) : [];
  const inSale = cart.prescriptions ?? [];

  const add = (rx: CartPrescription) => {
    if (addRx(rx)) {
      saleTiming.added('search');
      setOpen(false);
    } else if (!paymentUnsettled(cart)) {
      notify({
        tone: 'danger',
        title: `${rx.number} is for ${rx.patient.name}`,
        body: 'another patient’s prescription is paid in a separate sale',
      });
    }
  };

  return (
    <>
      <Button variant="secondary" icon="prescriptions" disabled={list.length === 0} onClick={() => setOpen(true)}>
        Prescriptions to Pay {list.length}
      </Button>
      <Dialog open={open} onClose={() => setOpen(false)} title="Prescriptions to Pay" width={560}>
        <p className="customer-hint">{RX_INTRO}</p>
        {list.length === 0 ? (
          <EmptyState icon="prescriptions" title="No prescriptions awaiting payment." />
        ) : (
          <ul className="held-list">
            {list.map((rx) => (
              <li key={rx.prescriptionId} className="held-item">
                <div>
                  <strong>{rxTitle(rx)}</strong>
                  <span className="customer-line">{rxLinesText(rx)}</span>
                  <span className="customer-line">{rxSignedOffText(rx)}</span>
                </div>
                <Button size="sm" onClick={() => add(rx)}>
                  Add to Sale
                </Button>
              </li>
            ))}
          </ul>
        )}
        {inSale.length > 0 && (
          <section aria-labelledby="rx-in-sale">
            <h3 id="rx-in-sale" className="customer-section">
              In this sale
            </h3>
            <ul className="held-list">
              {inSale.map((rx) => (
                <li key={rx.prescriptionId} className="held-item">
                  <span>{rxInSaleText(rx)}</span>
                  <Button variant="ghost" size="sm" onClick={() => removeRx(rx.prescriptionId)}>
                    Remove
                  </Button>
                </li>
              ))}
            </ul>
          </section>
        )}
      </Dialog>
    </>
  );
}
