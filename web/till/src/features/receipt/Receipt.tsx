// The receipt view: a sale queued on this till (by its offline number) or one
// the server recorded (by its receipt number, "R-…", which needs a connection).
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useSearchParams } from 'react-router';
import { useCrumbs } from '../../components/layouts';
import { Alert, Button, Icon, LoadError, Skeleton, TextField, useToast } from '../../components/ui';
import { api } from '../../lib/api/api';
import { textLine, type PrintedReceipt, type ReceiptLine } from '../../lib/desktop/receiptLines';
import { useDevice } from '../../lib/device/device';
import { offlineQueue, useSyncStatus } from '../../lib/offline/offlineQueue';
import { useOfflineRouter } from '../../lib/online';
import type { QueuedSale, SalePayment } from '../../lib/offline/queueRecords';
import { localReceiptTime } from '../../utils/format/timeText';
import { offlineReceipt, saleReceipt, type ServerSale } from './printedReceipts';
import { paymentLabel, saleChange, saleDiscount, screenAmount, METHOD_LABELS } from './receiptText';
import { useNextSaleScan } from './useNextSaleScan';
import './receipt.css';

export interface ReceiptProps {
  id: string;
  /** The print button, given the builder of the printed receipt. */
  printButton: (receipt: () => PrintedReceipt) => ReactNode;
  /** The queued sale as read before the page was first shown (`readQueuedSale`). */
  loaded?: LoadedSale;
}

export interface LoadedSale {
  id: string;
  /** null: no queued sale has that number; undefined: not read (a receipt number of the server). */
  sale: QueuedSale | null | undefined;
}

const isServerNumber = (id: string) => /^r-/i.test(id);

/** The queued sale of an offline number, read as the receipt view reads it; never rejects. */
export async function readQueuedSale(id: string): Promise<LoadedSale> {
  if (isServerNumber(id)) return { id, sale: undefined };
  try {
    return { id, sale: (await offlineQueue.get(id)) ?? null };
  } catch {
    return { id, sale: null };
  }
}

const paymentsText = (payments: readonly SalePayment[], amount: (kobo: number) => string) =>
  payments.map((p) => `${METHOD_LABELS[p.method]} ${amount(p.amountKobo)}`).join(' + ');

type Router = ReturnType<typeof useOfflineRouter>;

export function Receipt(props: ReceiptProps) {
  const router = useOfflineRouter();
  useNextSaleScan(() => router.push('/pos'));
  return isServerNumber(props.id) ? (
    <SaleView {...props} router={router} />
  ) : (
    <QueuedSaleView {...props} router={router} />
  );
}

function Received({ children }: { children: ReactNode }) {
  return (
    <div className="receipt-received">
      <span className="receipt-tick" aria-hidden="true">
        <Icon name="check" size={40} />
      </span>
      <h1>Payment Received</h1>
      <p className="receipt-summary">{children}</p>
    </div>
  );
}

// Focused on arrival: Enter starts the next sale.
function NewSale({ router }: { router: Router }) {
  return (
    <Button size="lg" full autoFocus onClick={() => router.push('/pos')}>
      New Sale
    </Button>
  );
}

function Row({ left, right, strong }: { left: ReactNode; right: string; strong?: boolean }) {
  return (
    <div className={strong ? 'receipt-row receipt-row-strong' : 'receipt-row'}>
      <span>{left}</span>
      <span>{right}</span>
    </div>
  );
}

function QueuedSaleView({ id, printButton, router, loaded }: ReceiptProps & { router: Router }) {
  const device = useDevice();
  const { syncing } = useSyncStatus();
  const readEarly = loaded?.id === id && loaded.sale !== undefined;
  const [sale, setSale] = useState<QueuedSale | null | undefined>(readEarly ? loaded.sale : undefined);
  // The read made before the page showed stands for the first one.
  const firstRead = useRef(readEarly);
  useCrumbs(useMemo(() => [id], [id]));

  useEffect(() => {
    const early = firstRead.current;
    firstRead.current = false;
    if (syncing || early) return;
    let live = true;
    offlineQueue.get(id).then(
      (found) => live && setSale(found ?? null),
      () => live && setSale(null),
    );
    return () => {
      live = false;
    };
  }, [id, syncing]);

  const synced = sale?.result?.receiptNumber;
  useEffect(() => {
    if (synced) router.replace(`/pos/sales/${encodeURIComponent(synced)}`);
  }, [synced, router]);

  if (sale === undefined)
    return (
      <div className="receipt-page" aria-busy="true">
        <Skeleton height={200} />
      </div>
    );
  if (sale === null)
    return (
      <div className="receipt-page receipt-missing">
        <p className="receipt-missing-text">Sale not found on this till.</p>
        <NewSale router={router} />
      </div>
    );
  if (synced) return null;

  const { summary, sale: offline } = sale;
  const change = saleChange(offline.payments);
  const discount = saleDiscount(sale);
  return (
    <div className="receipt-page">
      <section className="receipt-left">
        <Received>
          {screenAmount(summary.totalKobo)} · {paymentsText(offline.payments, screenAmount)}.{' '}
          {change > 0 ? <strong>Give {screenAmount(change)} change.</strong> : 'No change due.'}
        </Received>
        <Alert tone="info">
          Saved on this till as <strong>{sale.offlineNumber}</strong>. It gets its branch receipt number when the
          connection is back; the SMS receipt can be sent then.
        </Alert>
        {printButton(() => offlineReceipt(sale, device))}
        <NewSale router={router} />
      </section>
      <section className="receipt-paper" aria-label="Receipt">
        <strong className="receipt-branch">{device.branchName || 'Branch'}</strong>
        <p className="receipt-meta">
          Sale {sale.offlineNumber} · {localReceiptTime(sale.clientAt)}
        </p>
        {summary.patient && (
          <p className="receipt-meta">
            Customer: {summary.patient.name} · {summary.patient.id}
          </p>
        )}
        <div className="receipt-lines">
          {summary.lines.map((line, i) => (
            <Row key={i} left={`${line.name} × ${line.qty}`} right={screenAmount(line.lineTotalKobo)} />
          ))}
          {discount > 0 && <Row left="Discount" right={`−${screenAmount(discount)}`} />}
        </div>
        <Row left="Total" right={screenAmount(summary.totalKobo)} strong />
        {offline.payments.map((p, i) => (
          <Row key={i} left={paymentLabel(p)} right={screenAmount(p.amountKobo)} />
        ))}
        {change > 0 && <Row left="Change" right={screenAmount(change)} />}
        <p className="receipt-foot">Served on {device.tillName} · offline. Thank you. Keep this receipt for returns.</p>
      </section>
    </div>
  );
}

function SaleView({ id, printButton, router }: ReceiptProps & { router: Router }) {
  const toast = useToast();
  const query = useQuery({
    queryKey: ['sale', id],
    queryFn: () => api.getSale(id),
  });
  const number = query.data?.receiptNumber;
  useCrumbs(useMemo(() => (number ? [number] : []), [number]));
  const [phone, setPhone] = useState('');
  const [smsError, setSmsError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  if (query.isPending)
    return (
      <div className="receipt-page" aria-busy="true">
        <Skeleton height={200} />
      </div>
    );
  if (query.isError)
    return (
      <div className="receipt-page receipt-missing">
        <a href="/pos" onClick={(e) => (e.preventDefault(), router.push('/pos'))}>
          Point of Sale
        </a>
        <LoadError error={query.error} onRetry={() => void query.refetch()} />
      </div>
    );

  const sale = query.data;
  async function send() {
    setSmsError(null);
    setSending(true);
    try {
      const answer = await api.sendReceipt(sale.id, phone.trim() || undefined);
      toast({ tone: 'success', title: 'Receipt sent', body: `to ${answer.to}` });
    } catch (error) {
      setSmsError(error instanceof Error ? error.message : 'Action failed. Try again.');
    } finally {
      setSending(false);
    }
  }
  return (
    <div className="receipt-page">
      <section className="receipt-left">
        <Received>
          {screenAmount(sale.totalKobo)} · {paymentsText(sale.payments, screenAmount)}.{' '}
          {sale.changeKobo !== 0 ? <strong>Give {screenAmount(sale.changeKobo)} change.</strong> : 'No change due.'}
        </Received>
        {smsError && <Alert tone="danger">{smsError}</Alert>}
        {printButton(() => saleReceipt(sale))}
        <TextField
          label="Send by SMS"
          type="tel"
          inputMode="tel"
          placeholder={sale.patient ? 'Leave empty for the patient’s number' : 'e.g. 0812 345 6789'}
          hint="For walk-in customers, enter any phone number. It is used for this receipt only."
          value={phone}
          onValueChange={setPhone}
        />
        <Button
          variant="secondary"
          loading={sending}
          disabled={!sale.patient && phone.trim() === ''}
          onClick={() => void send()}
        >
          Send by SMS
        </Button>
        <NewSale router={router} />
      </section>
      <section className="receipt-paper" aria-label="Receipt">
        <PaperLines lines={screenLines(sale)} />
      </section>
    </div>
  );
}

// The printed receipt's lines on screen, its number and time in one head line
// with the time in the PC's own zone.
function screenLines(sale: ServerSale): ReceiptLine[] {
  const lines = saleReceipt(sale).lines;
  const at = lines.findIndex((l) => l.kind === 'text' && l.text === `Receipt ${sale.receiptNumber}`);
  const head = textLine(`Receipt ${sale.receiptNumber} · ${localReceiptTime(sale.soldAt)}`, { center: true });
  return at < 0 ? lines : [...lines.slice(0, at), head, ...lines.slice(at + 2)];
}

function PaperLines({ lines }: { lines: readonly ReceiptLine[] }) {
  return lines.map((line, i) => {
    if (line.kind === 'rule') return <hr key={i} className="receipt-rule" />;
    if (line.kind === 'pair') return <Row key={i} left={line.left} right={line.right} strong={line.bold} />;
    // the page lays out no paper feed
    if (line.kind === 'feed') return null;
    if (line.large)
      return (
        <strong key={i} className="receipt-branch">
          {line.text}
        </strong>
      );
    return (
      <p key={i} className={line.align === 'center' ? 'receipt-meta' : 'receipt-meta receipt-meta-left'}>
        {line.text}
      </p>
    );
  });
}

/** The receipt id of "/pos/offline-receipt": its query's "n". */
export const receiptIdOf = (search: URLSearchParams) => search.get('n') ?? '';

/** The page of "/pos/offline-receipt": the receipt for the query's "n". */
export function ReceiptFromQuery(props: Omit<ReceiptProps, 'id'>) {
  const [query] = useSearchParams();
  return <Receipt id={receiptIdOf(query)} {...props} />;
}
