// A harness page for the counter's parts that the counter page will place:
// the sync chip, held sales, prescriptions to pay, "Hold Sale" and the
// customer dialog, with the cart and online flag a test gives.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { Button, ToastProvider } from '../../../src/components/ui';
import { cartStore, type Cart } from '../../../src/lib/cart';
import {
  CustomerDialog,
  HeldSales,
  HoldReasons,
  HoldSaleButton,
  PrescriptionsToPay,
} from '../../../src/features/customers';
import { SyncChip } from '../../../src/features/sync';

declare global {
  interface Window {
    qlnParts?: { cart?: Cart; customer?: boolean };
  }
}

const BRANCH = 'b9';

function Parts() {
  const setup = window.qlnParts ?? {};
  const [customer, setCustomer] = useState(setup.customer === true);
  const props = { branchId: BRANCH };
  return (
    <main style={{ padding: 24, display: 'flex', flexDirection: 'column', gap: 16 }}>
      <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', alignItems: 'center' }}>
        <Button variant="secondary" onClick={() => setCustomer(true)}>
          Add Customer
        </Button>
        <HeldSales {...props} />
        <PrescriptionsToPay {...props} />
        <HoldSaleButton {...props} />
      </div>
      <HoldReasons {...props} />
      <div>
        <SyncChip />
      </div>
      <CustomerDialog open={customer} onClose={() => setCustomer(false)} branchId={BRANCH} />
    </main>
  );
}

if (window.qlnParts?.cart) cartStore.set(BRANCH, window.qlnParts.cart);
createRoot(document.getElementById('root')!).render(
  <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
    <ToastProvider>
      <Parts />
    </ToastProvider>
  </QueryClientProvider>,
);
