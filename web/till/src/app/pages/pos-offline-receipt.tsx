// "/pos/offline-receipt": the receipt of a queued sale, read before its first rendering.
export { OfflineReceiptPage as Page, offlineReceiptLoader as loader } from '../routes/paymentPages';
