// The receipt the printer dialog prints to try a printer.
import { pairLine, ruleLine, textLine, type PrintedReceipt } from '../../lib/desktop/receiptLines';
import type { PrinterSettings } from '../../lib/desktop/desktopBridge';
import type { DeviceView } from '../../lib/device/device';
import { receiptAmount } from '../../utils/format/money';

export function testReceipt(
  settings: PrinterSettings,
  device: Pick<DeviceView, 'branchName' | 'tillName'>,
): PrintedReceipt {
  const printer = settings.connection === 'network' ? `${settings.host}:${settings.port}` : settings.printerName;
  return {
    lines: [
      textLine('Quillon', { center: true, bold: true, large: true }),
      textLine('Test receipt', { center: true }),
      ruleLine,
      pairLine('Branch', device.branchName || '—'),
      pairLine('Till', device.tillName || '—'),
      pairLine('Printer', printer),
      pairLine('Paper', `${settings.paperWidth} mm`),
      ruleLine,
      pairLine('Paracetamol 500 mg ×2', receiptAmount(40_000)),
      pairLine('Total', receiptAmount(40_000, true), true),
      ruleLine,
      textLine('If this prints clearly and is cut, the printer is ready.', { center: true }),
    ],
  };
}
