// The cash drawer opens after a sale that took cash; it never holds the sale up.
import { DesktopError, desktopBridge } from '../../lib/desktop/desktopBridge';
import type { SalePayment } from '../../lib/offline/queueRecords';

const NOT_SET_UP = new Set(['drawer_not_set_up', 'printer_not_set_up']);

export async function openDrawerAfterSale(
  payments: readonly SalePayment[],
  report: (text: string) => void,
): Promise<void> {
  if (!payments.some((p) => p.method === 'cash') || !desktopBridge.available()) return;
  try {
    await desktopBridge.openCashDrawer();
  } catch (error) {
    if (error instanceof DesktopError && NOT_SET_UP.has(error.code)) return;
    report(`The cash drawer didn't open. ${error instanceof Error ? error.message : ''}`);
  }
}
