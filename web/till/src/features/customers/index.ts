// The customer and whole-sale features of the counter that need a connection.
export { CustomerDialog } from './CustomerDialog';
export { HeldSales, HoldSaleButton, HoldReasons, useHeldSales, useHoldSale } from './HeldSales';
export { PrescriptionsToPay } from './PrescriptionsToPay';
export { collectReference, collectHold, isTransferReference, type Notice } from './collect';
