// The counter page at "/pos" and the dialogs that work on its cart.
export { PointOfSale } from './PointOfSale';
export { CounterSlotsProvider, type CounterSlots, type SearchSlotProps, type SaleSlotProps } from './CounterSlots';
export { ManagerApproval, type ManagerApprovalProps, type Approval } from './ManagerApproval';
