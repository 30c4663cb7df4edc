// The routes of the offline road's end: taking payment and the receipt with its print button.
import { Payment } from '../../features/payment/Payment';
import { PrintReceiptButton } from '../../features/printer/PrintReceiptButton';
import { ReceiptFromQuery } from '../../features/receipt/Receipt';

export const PayPage = Payment;

export function OfflineReceiptPage() {
  return <ReceiptFromQuery printButton={(receipt) => <PrintReceiptButton receipt={receipt} />} />;
}
