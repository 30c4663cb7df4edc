// The lines of a printed receipt, in the JSON form the desktop program prints.

export type ReceiptLine =
  | { kind: 'text'; text: string; align?: 'center'; bold?: true; large?: true }
  | { kind: 'pair'; left: string; right: string; bold: boolean }
  | { kind: 'rule' };

export type PrintedReceipt = {
  lines: ReceiptLine[];
};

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
