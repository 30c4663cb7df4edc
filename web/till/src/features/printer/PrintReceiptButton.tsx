// "Print Receipt": the saved printer inside the desktop program, the browser's print outside it.
import { useState } from 'react';
import { Alert, Button, useToast } from '../../components/ui';
import { DesktopError, desktopBridge } from '../../lib/desktop/desktopBridge';
import type { PrintedReceipt } from '../../lib/desktop/receiptLines';
import { PrinterDialog } from './PrinterDialog';
import './printer.css';

export function PrintReceiptButton({ receipt }: { receipt: () => PrintedReceipt }) {
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [dialog, setDialog] = useState(false);

  if (!desktopBridge.available())
    return (
      <Button variant="secondary" size="lg" full icon="receipt" onClick={() => window.print()}>
        Print Receipt
      </Button>
    );

  async function print() {
    setError(null);
    setBusy(true);
    try {
      await desktopBridge.printReceipt(receipt());
      toast({ tone: 'success', title: 'Receipt printed' });
    } catch (failure) {
      if (failure instanceof DesktopError && failure.code === 'printer_not_set_up') setDialog(true);
      else setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="print-receipt">
      {error && <Alert tone="danger">{error}</Alert>}
      <Button variant="secondary" size="lg" full icon="receipt" loading={busy} onClick={() => void print()}>
        Print Receipt
      </Button>
      <Button variant="ghost" size="sm" onClick={() => setDialog(true)}>
        Receipt Printer Settings
      </Button>
      {dialog && (
        <PrinterDialog
          onClose={() => setDialog(false)}
          onSaved={() => {
            setDialog(false);
            void print();
          }}
        />
      )}
    </div>
  );
}
