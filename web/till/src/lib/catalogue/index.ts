// Finding products and their batches, and reading barcodes. See lib/cart for
// where the counter's pieces live.
export * from './parseGs1';
export * from './offlinePicking';
