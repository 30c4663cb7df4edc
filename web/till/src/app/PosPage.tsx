// "/pos": the counter, with the search, till chip, sync chip and the customer
// and whole-sale pieces of their features.
import { ProductSearch, TillStatusChip } from '../features/search';
import { CounterSlotsProvider, PointOfSale, type CounterSlots } from '../features/counter';
import {
  collectHold,
  collectReference,
  CustomerDialog,
  HeldSales,
  HoldReasons,
  HoldSaleButton,
  PrescriptionsToPay,
} from '../features/customers';
import { SyncChip } from '../features/sync';

const slots: CounterSlots = {
  Search: ProductSearch,
  TillStatusChip,
  SyncChip,
  CustomerDialog,
  HoldSale: HoldSaleButton,
  HoldReasons,
  HeldSales,
  PrescriptionsToPay,
  collectReference,
  collectHold,
};

export function PosPage() {
  return (
    <CounterSlotsProvider slots={slots}>
      <PointOfSale />
    </CounterSlotsProvider>
  );
}
