// The payment page "/pos/pay": takes the money for the counter's cart and
// records the sale: sent online, queued on this till offline.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { useCrumbs } from '../../components/layouts';
import { Button, EmptyState, useToast } from '../../components/ui';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import {
  ABOVE_LIMIT_TEXT,
  amountToPay,
  availableLines,
  discountAllowed,
  discountAmount,
  hasSaleItems,
  paymentUnsettled,
  saleTiming,
  useCart,
  type Cart,
} from '../../lib/cart';
import { preparePickOffline } from '../../lib/catalogue';
import { readDeviceView } from '../../lib/device/device';
import { branchCode, offlineQueue } from '../../lib/offline/offlineQueue';
import { saleAttempts } from '../../lib/offline/saleAttempts';
import type { SaleLine, SalePayment } from '../../lib/offline/queueRecords';
import type { Session } from '../../lib/offline/records';
import { useOfflineRouter } from '../../lib/online';
import { PAYMENT_MODES } from '../../lib/records';
import { useAuth } from '../../lib/session';
import { payText } from '../../utils/format/money';
import { DutyErrorNotice, notOnDutyText } from './DutyErrorNotice';
import { openDrawerAfterSale } from './openDrawerAfterSale';
import {
  farBeyond,
  paidTotal,
  paymentProblem,
  toSalePayments,
  type FarTender,
  type PaymentMode,
  type PaymentRow,
} from './paymentModel';
import { PaymentRows } from './PaymentRows';
import { buildSaleLines, offlineSale, saleRequest, saleSummary, type SaleRequest } from './saleRequest';
import { TenderCheck } from './TenderCheck';
import { usePayment } from './usePayment';
import { usePayScan } from './usePayScan';
import './payment.css';

const RX_OFFLINE =
  'Paying for a prescription needs a connection. Wait for the connection, or remove the prescription from the sale.';
const RX_DUTY = 'Selling against a prescription needs a pharmacist on duty.';
const NOT_CONFIRMED =
  'Not confirmed: the server didn’t answer in time. Try Again asks about this same sale, so it is never recorded twice.';
const MAY_BE_RECORDED = 'The sale may be recorded. Check before taking the money again.';
const UNSETTLED_HINT =
  'This sale’s payment was started before and the server hasn’t said whether it was recorded. Try Again asks about this same sale, so it is never recorded twice.';
// The network's failures, not the server's word: what was sent may have been recorded.
const UNSURE = new Set(['offline', 'not_confirmed', 'answer_lost', 'server']);
const refusedBy = (failure: unknown) => failure instanceof ApiError && !UNSURE.has(failure.code);
const CRUMBS = ['Take Payment'];
const modeOf = (asked: string | null): PaymentMode => PAYMENT_MODES.find((mode) => mode === asked) ?? 'cash';
const isOffline = () => globalThis.navigator?.onLine === false;

export function Payment() {
  const { session } = useAuth();
  return session ? <PaymentFor session={session} /> : null;
}

function PaymentFor({ session }: { session: Session }) {
  const toast = useToast();
  const router = useOfflineRouter();
  const navigate = useNavigate();
  const branchId = session.branch?.id ?? '';
  const { cart: live, beginAttempt, clearAttempt, dropAttempt, set } = useCart(branchId);
  // The cart being paid stays on screen while the page leaves, though the store's is empty.
  const [paying, setPaying] = useState<Cart | null>(null);
  const cart = paying ?? live;
  const queryClient = useQueryClient();
  const total = amountToPay(cart);
  const [query] = useSearchParams();
  const state = usePayment(total, modeOf(query.get('method')));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The last attempt ended without the server's word: the next take asks again with its key.
  const [unconfirmed, setUnconfirmed] = useState(() => paymentUnsettled(live));
  // An attempt that ends after the page was left touches no later cart, route or drawer.
  const shown = useRef(true);
  // Set before the first await: a second press, or Enter held down, finds it taken.
  const taking = useRef(false);
  const [check, setCheck] = useState<{ rows: PaymentRow[]; far: FarTender } | null>(null);
  const prescriptions = cart.prescriptions ?? [];
  const hasRx = prescriptions.length > 0;

  useCrumbs(CRUMBS);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  useEffect(() => saleTiming.installTimingListeners(), []);
  usePayScan(
    () => router.push('/pos'),
    () => taking.current,
  );
  useEffect(() => {
    if (isOffline()) preparePickOffline(branchId);
  }, [branchId]);

  const reportDrawer = (text: string) => toast({ tone: 'danger', title: 'Cash drawer', body: text });

  async function queueSale(lines: SaleLine[], payments: SalePayment[], attemptId: string) {
    const branchName = session.branch?.name || readDeviceView().branchName;
    const queued = await offlineQueue.add(
      {
        actingUserId: session.user.id,
        branchId,
        sale: offlineSale(cart, lines, payments, saleTiming.snapshot()),
        summary: saleSummary(cart, total),
      },
      branchCode(branchName),
      attemptId,
    );
    clearAttempt(attemptId);
    if (!shown.current) return;
    saleTiming.reset();
    void openDrawerAfterSale(payments, reportDrawer);
    router.replace(`/pos/offline-receipt?n=${encodeURIComponent(queued.offlineNumber)}`);
  }

  /** Sends the sale; a success whose answer was cut off is asked about once more with the same key. */
  async function sendSale(request: SaleRequest, attemptId: string) {
    const send = () => (hasRx ? api.createCounterSale(request, attemptId) : api.createSale(request, attemptId));
    try {
      return await send();
    } catch (failure) {
      if (!(failure instanceof ApiError && failure.code === 'answer_lost')) throw failure;
      // Recorded, its receipt number not known yet: never queued, whatever comes next.
      await saleAttempts.recorded(attemptId).catch(() => {});
      if (!shown.current) throw failure;
      try {
        return await send();
      } catch {
        throw failure;
      }
    }
  }

  async function takePayment(rows: PaymentRow[], looked = false) {
    setError(null);
    if (taking.current || paymentProblem(rows, total) !== null) return;
    const far = looked ? null : farBeyond(rows);
    if (far) {
      setCheck({ rows, far });
      return;
    }
    if (hasRx && isOffline()) {
      setError(RX_OFFLINE);
      return;
    }
    // The page may be reached without the counter's check: a discount above the limits needs a manager.
    if (!discountAllowed(cart, session.limits ?? {})) {
      setError(ABOVE_LIMIT_TEXT);
      return;
    }
    taking.current = true;
    setBusy(true);
    setPaying(cart);
    setUnconfirmed(false);
    // An attempt carried from before may be recorded already, whatever this take meets.
    const fresh = !paymentUnsettled(cart);
    const attemptId = beginAttempt();
    const payments = toSalePayments(rows);
    // A recorded sale leaves the page; until it has gone nothing more is taken.
    let leaving = false;
    let sent = false;
    try {
      const offline = isOffline();
      const lines = await buildSaleLines(cart, branchId, offline);
      if (offline) {
        // a failed write may still have been kept: the attempt stays with the cart
        sent = true;
        await queueSale(lines, payments, attemptId);
      } else {
        const request = saleRequest(cart, lines, payments, saleTiming.snapshot(), saleTiming.startedAt());
        sent = true;
        const answer = await sendSale(request, attemptId);
        await saleAttempts.recorded(attemptId, answer.receiptNumber).catch(() => {});
        clearAttempt(attemptId);
        void saleAttempts.forget(attemptId).catch(() => {});
        if (hasRx) void queryClient.invalidateQueries({ queryKey: ['awaiting-rx'] });
        if (shown.current) {
          saleTiming.reset();
          void openDrawerAfterSale(payments, reportDrawer);
          void navigate(`/pos/sales/${encodeURIComponent(answer.receiptNumber)}`, { replace: true });
        }
      }
      leaving = true;
    } catch (failure) {
      const text = await recover(failure, payments, attemptId, sent, fresh);
      if (text === null) leaving = true;
      else setError(text);
    } finally {
      if (!leaving) {
        taking.current = false;
        setBusy(false);
        setPaying(null);
      }
    }
  }

  /** The error to show; null when the sale was queued after all. */
  async function recover(
    failure: unknown,
    payments: SalePayment[],
    attemptId: string,
    sent: boolean,
    fresh: boolean,
  ): Promise<string | null> {
    // A new attempt that never left, or that the server itself refused, recorded nothing and
    // the cart may change again; the offline fall-back keeps it, as the queue holds the sale under it.
    const queues = failure instanceof ApiError && failure.code === 'offline' && !hasRx;
    if (fresh && !queues && (!sent || refusedBy(failure))) dropAttempt(attemptId);
    if (failure instanceof ApiError) {
      switch (failure.code) {
        case 'not_confirmed':
          setUnconfirmed(true);
          return NOT_CONFIRMED;
        case 'answer_lost':
          // only the sale's own answer says it may be recorded; a cut answer of the picks recorded nothing
          if (!sent) break;
          setUnconfirmed(true);
          return MAY_BE_RECORDED;
        case 'cd_needs_prescription':
          return 'A controlled drug is in this sale. It can only be dispensed against a prescription, from the Prescriptions queue.';
        case 'approval_invalid':
          set((c) => (c.discount ? { ...c, discount: { kind: c.discount.kind, value: c.discount.value } } : c));
          return 'The manager’s approval for the discount has expired. Go back and apply the discount again.';
        case 'shift_belongs_to_other':
          void queryClient.invalidateQueries({ queryKey: ['till-state'] });
          return `${failure.message} Take the till over from Point of Sale (count the drawer) to sell here.`;
        case 'offline':
          if (hasRx) break;
          // The page was left: the cart, if still this one, keeps its attempt for the next take.
          if (!shown.current) return null;
          try {
            await queueSale(await buildSaleLines(cart, branchId, true), payments, attemptId);
            return null;
          } catch (queueFailure) {
            return queueFailure instanceof Error ? queueFailure.message : String(queueFailure);
          }
      }
    }
    return notOnDutyText(failure, failure instanceof Error ? failure.message : 'Action failed. Try again.');
  }

  if (!hasSaleItems(cart)) {
    return (
      <div className="pay-page pay-empty">
        <EmptyState
          icon="inbox"
          title="No items to pay for."
          body="Add items to the sale first."
          action={
            <Button size="lg" onClick={() => router.push('/pos')}>
              Back to Sale
            </Button>
          }
        />
      </div>
    );
  }

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void takePayment(state.active);
  };
  const lines = availableLines(cart);
  const discount = discountAmount(cart);

  return (
    <div className="pay-page">
      <form className="pay-main" onSubmit={submit} noValidate>
        <header className="pay-head">
          <h1>Take payment</h1>
          <p className="pay-due">
            <span>To pay</span> <strong>{payText(total)}</strong>
          </p>
        </header>
        <DutyErrorNotice error={error} duty={hasRx ? RX_DUTY : undefined} session={session} />
        {unconfirmed && !error && !busy && <p className="pay-hint">{UNSETTLED_HINT}</p>}
        <PaymentRows state={state} busy={busy} onExact={(rows) => void takePayment(rows)} />
        <Button type="submit" size="lg" full loading={busy} disabled={state.problem !== null} className="pay-take">
          {busy ? 'Taking payment…' : unconfirmed ? 'Try Again' : `Take ${payText(paidTotal(state.active))}`}
        </Button>
      </form>
      <aside className="pay-side" aria-label="Sale">
        <h2>Sale</h2>
        <ul className="pay-lines">
          {lines.map((line) => (
            <li key={line.key}>
              <span>
                {line.name} × {line.qty}
              </span>
              <span>{payText(line.qty * line.unitPriceKobo)}</span>
            </li>
          ))}
          {prescriptions.map((rx) => (
            <li key={rx.prescriptionId}>
              <span>{rx.number} (prescription)</span>
              <span>{payText(rx.totalKobo)}</span>
            </li>
          ))}
          {cart.discount && (
            <li>
              <span>Discount</span>
              <span>−{payText(discount)}</span>
            </li>
          )}
        </ul>
        {prescriptions.some((rx) => rx.totalKobo > 0) && lines.length > 0 && (
          <p className="pay-hint">Prescriptions are paid at their prepared price.</p>
        )}
        <p className="pay-total">
          <span>Total</span> <strong>{payText(total)}</strong>
        </p>
        {cart.patient && (
          <p className="pay-patient">
            Customer: {cart.patient.name} · {cart.patient.id}
          </p>
        )}
        <Button variant="secondary" full disabled={busy} onClick={() => router.push('/pos')}>
          Back to Sale
        </Button>
      </aside>
      <TenderCheck
        far={check?.far ?? null}
        onCorrect={() => setCheck(null)}
        onConfirm={() => {
          const rows = check?.rows ?? [];
          setCheck(null);
          void takePayment(rows, true);
        }}
      />
    </div>
  );
}
