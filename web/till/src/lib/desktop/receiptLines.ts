// The lines of a printed receipt, in the JSON form the desktop program prints.

import type { Receipt, ReceiptLine } from './desktopBridge';

export type { ReceiptLine };
export type PrintedReceipt = Receipt;

/** A text line carrying only the options that are set. */
export function textLine(
  text: string,
  options: { center?: boolean; bold?: boolean; large?: boolean } = {},
): ReceiptLine {
  const line: ReceiptLine = { kind: 'text', text };
  if (options.center) line.align = 'center';
  if (options.bold) line.bold = true;
  if (options.large) line.large = true;
  return line;
}

export const pairLine = (left: string, right: string, bold = false): ReceiptLine => ({
  kind: 'pair',
  left,
  right,
  bold,
});
export const ruleLine: ReceiptLine = { kind: 'rule' };
