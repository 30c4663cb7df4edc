// The receipt printer: "Print Receipt" and the printer's settings.
export { PrintReceiptButton } from './PrintReceiptButton';
