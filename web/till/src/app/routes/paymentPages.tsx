// The routes of the offline road's end: taking payment and the receipt with its print button.
import { useLoaderData, type LoaderFunctionArgs } from 'react-router';
import { Payment } from '../../features/payment';
import { PrintReceiptButton } from '../../features/printer';
import { readQueuedSale, receiptIdOf, ReceiptFromQuery, type LoadedSale } from '../../features/receipt';

export const PayPage = Payment;

// The sale is read as the page's script starts, before the first rendering,
// so the receipt is drawn once, whole, instead of a placeholder first.
export const offlineReceiptLoader = ({ request }: LoaderFunctionArgs): Promise<LoadedSale> =>
  readQueuedSale(receiptIdOf(new URL(request.url).searchParams));

export function OfflineReceiptPage() {
  const loaded = useLoaderData<LoadedSale | undefined>();
  return <ReceiptFromQuery loaded={loaded} printButton={(receipt) => <PrintReceiptButton receipt={receipt} />} />;
}
