// "/pos": the counter, with the search, till chip, sync chip and customer pieces of their features.
import { ProductSearch, TillStatusChip } from '../features/cart';
import { CounterSlotsProvider, PointOfSale, type CounterSlots } from '../features/counter';
import { CustomerDialog, HoldSaleButton } from '../features/customers';
import { SyncChip } from '../features/sync';

const slots: CounterSlots = {
  Search: ProductSearch,
  TillStatusChip,
  SyncChip,
  CustomerDialog,
  HoldSale: HoldSaleButton,
};

export function PosPage() {
  return (
    <CounterSlotsProvider slots={slots}>
      <PointOfSale />
    </CounterSlotsProvider>
  );
}
