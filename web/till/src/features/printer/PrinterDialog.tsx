// The receipt printer of this PC: chosen, tried and saved through the desktop program.
import { useEffect, useRef, useState } from 'react';
import { Alert, Button, Dialog, Select, Tabs, TextField, useToast } from '../../components/ui';
import { desktopBridge } from '../../lib/desktop/desktopBridge';
import { useDevice } from '../../lib/device/device';
import { digitsOnly, emptyForm, formFromSaved, formReady, settingsFromForm, type PrinterForm } from './printerForm';
import { testReceipt } from './testReceipt';

type Action = 'test' | 'drawer' | 'save';

const CONNECTIONS = [
  { value: 'system', label: 'Installed on This PC' },
  { value: 'network', label: 'On the Network' },
] as const;
const PAPER = [
  { value: '80', label: '80 mm (most receipt printers)' },
  { value: '58', label: '58 mm (small printers)' },
];

export function PrinterDialog({ onClose, onSaved }: { onClose: () => void; onSaved?: () => void }) {
  const toast = useToast();
  const device = useDevice();
  const [form, setForm] = useState<PrinterForm>(emptyForm);
  const [printers, setPrinters] = useState<string[] | undefined>(undefined);
  const [action, setAction] = useState<Action | null>(null);
  const [error, setError] = useState<string | null>(null);
  // One action at a time: a second would send the printer another job, or save under a test.
  const busy = useRef(false);

  useEffect(() => {
    let live = true;
    Promise.all([
      desktopBridge.listPrinters().catch(() => [] as string[]),
      desktopBridge.printerSettings().catch(() => null),
    ]).then(([names, saved]) => {
      if (!live) return;
      setPrinters(names);
      setForm(formFromSaved(saved, names));
    });
    return () => {
      live = false;
    };
  }, []);

  const change = (changes: Partial<PrinterForm>) => setForm((f) => ({ ...f, ...changes }));
  const ready = formReady(form) && action === null;

  async function run(which: Action) {
    if (busy.current) return;
    busy.current = true;
    setError(null);
    setAction(which);
    const settings = settingsFromForm(form);
    try {
      if (which === 'test') {
        await desktopBridge.printReceipt(testReceipt(settings, device), settings);
        toast({ tone: 'success', title: 'Test receipt printed' });
      } else if (which === 'drawer') {
        await desktopBridge.openCashDrawer(settings);
        toast({ tone: 'success', title: 'Cash drawer opened' });
      } else {
        await desktopBridge.savePrinterSettings(settings);
        toast({ tone: 'success', title: 'Receipt printer saved', body: 'on this PC' });
        onSaved?.();
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      busy.current = false;
      setAction(null);
    }
  }

  const choices = [...new Set([...(printers ?? []), ...(form.printerName ? [form.printerName] : [])])];
  const noPrinters = printers !== undefined && choices.length === 0;

  return (
    <Dialog
      open
      onClose={onClose}
      title="Receipt Printer"
      width={560}
      footer={
        <>
          <Button variant="secondary" disabled={!ready} loading={action === 'test'} onClick={() => void run('test')}>
            Print Test Receipt
          </Button>
          <Button disabled={!ready} loading={action === 'save'} onClick={() => void run('save')}>
            Save Printer
          </Button>
        </>
      }
    >
      <div className="printer-form">
        <p className="printer-note">Receipts from this PC print here. The printer is saved on this PC only.</p>
        <Tabs
          label="How the printer is connected"
          tabs={CONNECTIONS}
          value={form.connection}
          onChange={(connection) => change({ connection })}
        />
        {form.connection === 'system' ? (
          noPrinters ? (
            <Alert tone="warning">
              No printers are installed on this PC. Install the printer with its driver from the maker, or connect it to
              the shop’s network and choose On the Network.
            </Alert>
          ) : (
            <Select
              label="Printer"
              disabled={printers === undefined}
              options={choices.map((name) => ({ value: name, label: name }))}
              value={form.printerName}
              onChange={(e) => change({ printerName: e.currentTarget.value })}
              hint="USB printers show here once their driver is installed."
            />
          )
        ) : (
          <div className="printer-network">
            <TextField
              label="Printer's IP address"
              placeholder="e.g. 192.168.1.50"
              inputMode="decimal"
              autoComplete="off"
              value={form.host}
              onValueChange={(host) => change({ host })}
              hint="Printed on the printer's self-test page. Hold the feed button while switching it on."
            />
            <TextField
              label="Port"
              inputMode="numeric"
              autoComplete="off"
              value={form.port}
              onValueChange={(port) => change({ port: digitsOnly(port) })}
              hint="Most receipt printers use 9100."
            />
          </div>
        )}
        <Select
          label="Paper width"
          options={PAPER}
          value={form.paperWidth}
          onChange={(e) => change({ paperWidth: e.currentTarget.value === '58' ? '58' : '80' })}
        />
        <label className="printer-drawer">
          <input
            type="checkbox"
            checked={form.cashDrawer}
            onChange={(e) => change({ cashDrawer: e.currentTarget.checked })}
          />
          <span>
            A cash drawer is plugged into this printer
            <small>
              It opens when a sale takes cash or a refund gives cash back. The drawer’s cable goes in the printer’s
              socket marked DK or Drawer.
            </small>
          </span>
        </label>
        {form.cashDrawer && (
          <Button
            variant="secondary"
            size="sm"
            disabled={!ready}
            loading={action === 'drawer'}
            onClick={() => void run('drawer')}
          >
            Open Drawer to Test
          </Button>
        )}
        {error && <Alert tone="danger">{error}</Alert>}
      </div>
    </Dialog>
  );
}
