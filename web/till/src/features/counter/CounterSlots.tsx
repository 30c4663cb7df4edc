// The pieces of other features that the counter shows. The route module hands
// them in, so this feature imports none of them.
import { createContext, useContext, type ComponentType, type ReactNode } from 'react';
import type { ToastInput } from '../../components/ui';
import type { ProductSearchProps } from '../../lib/catalogue/searchField';

export type SearchSlotProps = ProductSearchProps;

export interface SaleSlotProps {
  branchId: string;
  online: boolean;
  notify: (notice: { tone: 'success' | 'danger' | 'info' | 'warning'; title: string; body?: string }) => void;
  /** true while a hold of the sale is on its way: the sale must not be paid meanwhile */
  onHolding?: (busy: boolean) => void;
}

export interface CounterSlots {
  Search: ComponentType<SearchSlotProps>;
  TillStatusChip?: ComponentType;
  SyncChip?: ComponentType;
  CustomerDialog?: ComponentType<{ open: boolean; onClose: () => void; branchId: string }>;
  HoldSale?: ComponentType<SaleSlotProps>;
  /** why the cart cannot be held, under the sale's buttons */
  HoldReasons?: ComponentType<{ branchId: string }>;
  /** "Held Sales {count}" with its dialog */
  HeldSales?: ComponentType<{ branchId: string }>;
  /** "Prescriptions to Pay {count}" with its dialog */
  PrescriptionsToPay?: ComponentType<{ branchId: string }>;
  /** a transfer ("TO-…") or a held item ("SH-…") collected by its reference; the notice to show, if any */
  collectReference?: (reference: string, branchId: string) => Promise<ToastInput | null>;
  /** a held item collected by its number ("/pos?hold=") */
  collectHold?: (number: string, branchId: string) => Promise<ToastInput | null>;
}

function NoSearch({ placeholder, inputRef }: SearchSlotProps) {
  return <input ref={inputRef} className="input" placeholder={placeholder} aria-label={placeholder} />;
}

const SlotContext = createContext<CounterSlots>({ Search: NoSearch });

export function CounterSlotsProvider({ slots, children }: { slots: CounterSlots; children: ReactNode }) {
  return <SlotContext.Provider value={slots}>{children}</SlotContext.Provider>;
}

export const useCounterSlots = () => useContext(SlotContext);
