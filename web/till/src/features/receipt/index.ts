// The receipt of a sale queued on this till or recorded by the server.
export { readQueuedSale, receiptIdOf, ReceiptFromQuery, type LoadedSale } from './Receipt';
