// The printed receipts of a sale: one queued on this till, one the server recorded.
import { pairLine, ruleLine, textLine, type PrintedReceipt, type ReceiptLine } from '../../lib/desktop/receiptLines';
import type { DeviceView } from '../../lib/device/device';
import type { QueuedSale, SalePayment } from '../../lib/offline/queueRecords';
import type { ServerSale } from '../../lib/records';
import { receiptAmount } from '../../utils/format/money';
import { receiptTime } from '../../utils/format/timeText';
import { itemText, paymentLabel, saleChange, saleDiscount, taxLines } from './receiptText';

const center = { center: true };
const THANKS = 'Thank you. Keep this receipt for returns.';

function paid(payments: readonly SalePayment[], change: number): ReceiptLine[] {
  const lines = payments.map((p) => pairLine(paymentLabel(p), receiptAmount(p.amountKobo, true)));
  if (change > 0) lines.push(pairLine('Change', receiptAmount(change, true)));
  return lines;
}

export function offlineReceipt(sale: QueuedSale, device: Pick<DeviceView, 'branchName' | 'tillName'>): PrintedReceipt {
  const { summary } = sale;
  const discount = saleDiscount(sale);
  return {
    lines: [
      textLine(device.branchName || 'Branch', { center: true, bold: true, large: true }),
      textLine(`Sale ${sale.offlineNumber}`, center),
      textLine(receiptTime(sale.clientAt), center),
      ...(summary.patient ? [textLine(`Customer: ${summary.patient.name} · ${summary.patient.id}`)] : []),
      ruleLine,
      ...summary.lines.map((l) => pairLine(l.name + (l.qty > 1 ? ` ×${l.qty}` : ''), receiptAmount(l.lineTotalKobo))),
      // Without it the lines add up to more than the total on paper.
      ...(discount > 0 ? [pairLine('Discount', `−${receiptAmount(discount)}`)] : []),
      ruleLine,
      pairLine('Total', receiptAmount(summary.totalKobo, true), true),
      ...paid(sale.sale.payments, saleChange(sale.sale.payments)),
      ruleLine,
      textLine(`Served on ${device.tillName} · offline`, center),
      textLine(THANKS, center),
    ],
  };
}

export type { ServerSale };

export function saleReceipt(sale: ServerSale): PrintedReceipt {
  const { discount } = sale;
  return {
    lines: [
      textLine(sale.branchName, { center: true, bold: true, large: true }),
      ...(sale.branchAddress ? [textLine(sale.branchAddress, center)] : []),
      ...(sale.vatTin ? [textLine(`TIN ${sale.vatTin}`, center)] : []),
      textLine(`Receipt ${sale.receiptNumber}`, center),
      textLine(receiptTime(sale.soldAt), center),
      ...(sale.patient ? [textLine(`Customer: ${sale.patient.name} · ${sale.patient.id}`)] : []),
      ruleLine,
      ...sale.lines.map((l) => pairLine(itemText(l), receiptAmount(l.lineTotalKobo))),
      ...(discount
        ? [
            pairLine(
              'Discount' + (discount.approvedBy ? ` · approved by ${discount.approvedBy.name}` : ''),
              `−${receiptAmount(discount.kobo)}`,
            ),
          ]
        : []),
      ruleLine,
      pairLine('Total', receiptAmount(sale.totalKobo, true), true),
      ...taxLines(sale).map((t) => pairLine(t.label, receiptAmount(t.kobo))),
      ...paid(sale.payments, Math.max(0, sale.changeKobo)),
      ruleLine,
      textLine(`Served by ${sale.soldBy.name} · ${sale.till.name}`, center),
      textLine(THANKS, center),
    ],
  };
}
