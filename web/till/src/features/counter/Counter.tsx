// The counter: search, lines, the sale panel and the dialogs that work on the cart.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from 'react';
import { Alert, Button, Dialog, modalOver, Popover, useToast, type ToastInput } from '../../components/ui';
import { api } from '../../lib/api/api';
import {
  amountToPay,
  canTakePayment,
  departmentsPresent,
  discountAllowed,
  departmentStyles,
  hasSaleItems,
  saleTiming,
  unavailableLines,
  unitCount,
  useCart,
} from '../../lib/cart';
import type { SearchResult } from '../../lib/catalogue';
import type { Session, TillState } from '../../lib/offline/records';
import { useOfflineRouter, useOnline } from '../../lib/online';
import { pharmacistOnDuty } from '../../lib/till';
import { errorText, firstName } from '../../utils/format/counterFormat';
import { shortBranchName } from '../../utils/format/productLabels';
import { decideAdd, decideQuickPick, quickAddedItem, type AddDecision } from './addRules';
import { BatchChooser } from './BatchChooser';
import { againFromFor, counterDialogs, NO_DIALOGS, type Referred } from './counterDialogs';
import { clearSaleText, firstTwoWords } from './counterTexts';
import { useCounterSlots } from './CounterSlots';
import { DiscountDialog } from './DiscountDialog';
import { NotInStockDialog } from './NotInStockDialog';
import { type PaymentMethod } from './PaymentMethods';
import { QuickAddDialog, type QuickAdded } from './QuickAddDialog';
import { QuickPickTiles, useQuickPicks, type QuickPick } from './QuickPicks';
import { NotInStockRow, SaleLines } from './SaleLines';
import { SalePanel, TotalBar } from './SalePanel';
import { undoLeftText } from './onlineTexts';
import { useSalePicks } from './useSalePicks';
import { useCounterParameter } from './useCounterParameter';
import { useSalesSettings } from './useSalesSettings';
import { useSendAgain } from './useSendAgain';

export function Counter({ session, till }: { session: Session; till: TillState }) {
  const branchId = session.branch?.id ?? '';
  const slots = useCounterSlots();
  const { cart, add, update, remove, clear, set } = useCart(branchId);
  const online = useOnline();
  const router = useOfflineRouter();
  const toast = useToast();
  const queryClient = useQueryClient();
  const onDuty = pharmacistOnDuty(session);
  const search = useRef<HTMLInputElement>(null);
  const refocus = useCallback(() => requestAnimationFrame(() => search.current?.focus()), []);
  const [method, setMethod] = useState<PaymentMethod>('cash');
  const [dialogs, dispatch] = useReducer(counterDialogs, NO_DIALOGS);
  const { dialog, referred } = dialogs;
  const setDialog = (next: typeof dialog) => dispatch({ type: 'open', dialog: next });
  const closeDialog = useCallback(() => dispatch({ type: 'close' }), []);
  const undoOver = useCallback(() => dispatch({ type: 'undo-over' }), []);
  const picks = useSalePicks(cart, branchId);
  const quickPicks = useQuickPicks(branchId, online);
  const styles = departmentStyles(useSalesSettings(online).data);
  const limits = session.limits ?? {};

  useLayoutEffect(() => {
    saleTiming.installTimingListeners();
    search.current?.focus();
  }, []);

  const hasRx = (cart.prescriptions?.length ?? 0) > 0;
  const items = hasSaleItems(cart);
  // A scan on its way, picks still coming or a hold not yet answered: the take
  // waits for them (the buttons show it), and goes ahead once they have landed
  // if the sale can still be paid.
  const [scanning, setScanning] = useState(false);
  const [holding, setHolding] = useState(false);
  const [payAsked, setPayAsked] = useState(false);
  const waiting = scanning || picks.fetching || holding;
  // a take asked for while the sale was being held was for that sale, gone now
  const heldOrNot = useCallback((busy: boolean) => {
    if (!busy) setPayAsked(false);
    setHolding(busy);
  }, []);
  const canPay = canTakePayment(cart) && !picks.outOfStock && !(!online && hasRx);
  const dialogOpen = dialog.kind !== 'none';
  // A discount within the limits on a small sale can pass them as lines are
  // added: above them it needs a manager again, so the dialog says so.
  const discountOk = discountAllowed(cart, limits);
  const takePayment = useCallback(() => {
    setPayAsked(waiting);
    // a dialog the scan opened (not in stock, unknown barcode) is the cashier's to answer first
    if (waiting || !canPay || dialogOpen || modalOver()) return;
    if (discountOk) router.push(`/pos/pay?method=${method}`);
    else dispatch({ type: 'open', dialog: { kind: 'discount' } });
  }, [waiting, canPay, dialogOpen, discountOk, method, router]);
  const pay = useRef(takePayment);
  useEffect(() => {
    pay.current = takePayment;
  }, [takePayment]);
  // What the take waited for has landed: the kept press takes payment now, or,
  // when the sale can no longer be paid (out of stock), the line says why.
  useEffect(() => {
    if (payAsked && !waiting) pay.current();
  }, [payAsked, waiting]);

  // Attached before the counter is first painted: a key pressed as soon as it shows is not lost.
  useLayoutEffect(() => {
    const keyDown = (event: KeyboardEvent) => {
      if (event.key !== 'F2' && event.key !== 'F8') return;
      // Under an open dialog the keys are the dialog's: the sale behind it stays as it is.
      if (modalOver()) return;
      if (event.key === 'F2') {
        event.preventDefault();
        search.current?.focus();
      } else {
        event.preventDefault();
        pay.current();
      }
    };
    window.addEventListener('keydown', keyDown);
    return () => window.removeEventListener('keydown', keyDown);
  }, []);

  const addDecided = (decision: AddDecision, source: 'search' | 'scan' | 'quick') => {
    if (decision.kind === 'refuse') {
      toast({ tone: 'danger', title: decision.refusal.title, body: decision.refusal.body });
      if (decision.refusal.refocus) refocus();
      return;
    }
    add(decision.item);
    saleTiming.added(source);
    if (decision.unavailable) setDialog({ kind: 'missing', find: { packId: decision.item.packId } });
    else refocus();
  };
  const pick = (product: SearchResult, source: 'search' | 'scan') => addDecided(decideAdd(product, onDuty), source);

  const collected = (notice: ToastInput | null) => {
    if (notice) toast(notice);
    refocus();
  };
  const { collectReference, collectHold } = slots;
  useCounterParameter('hold', (number) => {
    if (collectHold) void collectHold(number.toUpperCase(), branchId).then(collected);
  });
  const onReference =
    online && collectReference
      ? (reference: string) => void collectReference(reference, branchId).then(collected)
      : undefined;

  useSendAgain(
    (from, productId) => dispatch({ type: 'sent-again', from, productId }),
    (product) => pick(product, 'search'),
    (message) => toast({ tone: 'danger', title: 'Not sent', body: message }),
  );
  const sent = useQuery({
    queryKey: ['customer-holds', 'sent', branchId],
    queryFn: () => api.listCustomerHoldsSent(),
    enabled: online,
    refetchInterval: 30_000,
  });

  const addQuickPick = (p: QuickPick, close: () => void) => {
    close();
    addDecided(decideQuickPick(p, onDuty), 'quick');
  };

  const quickAdded = (a: QuickAdded) => {
    closeDialog();
    add(quickAddedItem(a));
    saleTiming.added('scan');
    toast({
      tone: 'success',
      title: `${a.name} added`,
      body: `approved by ${a.approvedBy}; a to-do is created to complete its details`,
    });
    refocus();
  };

  const doClear = () => {
    clear();
    saleTiming.reset();
    closeDialog();
    toast({ tone: 'success', title: 'Sale cleared' });
    refocus();
  };

  const missingLine =
    dialog.kind !== 'missing'
      ? null
      : (cart.lines.find((l) =>
          'key' in dialog.find ? l.key === dialog.find.key : l.unavailable && l.packId === dialog.find.packId,
        ) ?? null);
  const batchLine = dialog.kind === 'batch' ? (cart.lines.find((l) => l.key === dialog.key) ?? null) : null;
  const opener = till.shift?.openedBy;
  const someoneElses = !!opener && opener.id !== session.user.id;
  const canDiscount = session.permissions.includes('discount');
  const departments = departmentsPresent([
    ...(quickPicks.data ?? []).map((p) => p.department),
    ...cart.lines.map((l) => l.department),
    ...(hasRx ? ['medicines'] : []),
  ]);
  const { Search, SyncChip, CustomerDialog, HoldSale, HoldReasons, HeldSales, PrescriptionsToPay } = slots;
  const notify = toast;
  const tiles = online && quickPicks.data && quickPicks.data.length > 0 ? quickPicks.data : null;

  return (
    <div className="pos-counter">
      <h1 className="visually-hidden">Point of Sale</h1>
      <div className="pos-counter-main">
        <div className="pos-search">
          <Search
            counter
            branchId={branchId}
            inputRef={search}
            placeholder="Scan a barcode, or enter a product name"
            shortcut="F2"
            takesCarriedScan
            controlledNeedsRx
            pomLocked={!onDuty}
            onPick={pick}
            onUnknownBarcode={(gtin) => setDialog({ kind: 'quick-add', gtin })}
            onReference={onReference}
            onScanning={setScanning}
            addon={
              items && tiles ? (
                <Popover label="Quick picks" ariaLabel="Quick picks">
                  {(close) => (
                    <QuickPickTiles
                      picks={tiles}
                      styles={styles}
                      onDuty={onDuty}
                      onAdd={(p) => addQuickPick(p, close)}
                    />
                  )}
                </Popover>
              ) : undefined
            }
          />
          {(HeldSales || PrescriptionsToPay) && (
            <div className="pos-waiting">
              {HeldSales && <HeldSales branchId={branchId} />}
              {PrescriptionsToPay && <PrescriptionsToPay branchId={branchId} />}
            </div>
          )}
        </div>
        {someoneElses && opener && (
          <Alert tone="info">
            Selling on {firstName(opener.name)}’s shift: these sales go into {opener.name}’s drawer.
          </Alert>
        )}
        {till.shift?.leftOpen && (
          <Alert tone="warning">
            This shift was left open from an earlier day. Close it, or take the till over, so today’s cash adds up.
          </Alert>
        )}
        {picks.failure && <Alert tone="danger">{errorText(picks.failure)}</Alert>}
        {referred && <ReferredBar referred={referred} branchId={branchId} onUndone={undoOver} />}
        <NotInStockRow
          lines={unavailableLines(cart)}
          onFind={(line) => setDialog({ kind: 'missing', find: { key: line.key } })}
          onForget={(line) => {
            remove(line.key);
            refocus();
          }}
        />
        <div className="pos-lines">
          {items ? (
            <SaleLines
              cart={cart}
              styles={styles}
              picksFor={picks.picksFor}
              outOfStock={picks.outOfStock}
              onQty={(line, qty) => {
                if (qty < 1) remove(line.key);
                else update(line.key, { qty });
                refocus();
              }}
              onRemove={(line) => {
                remove(line.key);
                refocus();
              }}
              onChangeBatch={(line) => setDialog({ kind: 'batch', key: line.key })}
            />
          ) : (
            <div className="start-panel">
              <p className="start-title">
                Scan or search to start
                {tiles &&
                  departments.map((d) => (
                    <span key={d} className="start-dept">
                      {' · '}
                      <span style={{ color: styles[d].ink }} aria-hidden="true">
                        ●
                      </span>{' '}
                      {styles[d].label.toLowerCase()}
                    </span>
                  ))}
              </p>
              {tiles && (
                <>
                  <h2 className="section-title">Quick picks</h2>
                  <QuickPickTiles
                    picks={tiles}
                    styles={styles}
                    onDuty={onDuty}
                    onAdd={(p) => addQuickPick(p, () => {})}
                  />
                </>
              )}
            </div>
          )}
        </div>
        <nav className="till-row" aria-label="Till">
          {SyncChip && <SyncChip />}
          <a href="/pos/refund">Refund a Sale</a>
          <a href="/pos/close">Close Shift</a>
          {session.permissions.includes('approve_count') && <a href="/end-of-day">End of Day</a>}
          {online && (sent.data?.sentToday ?? 0) > 0 && (
            <a href="/between-branches?tab=customers">
              {typeof sent.data?.stillHeld === 'number'
                ? `Sent to Branches ${sent.data.stillHeld}`
                : 'Sent to Branches'}
            </a>
          )}
        </nav>
      </div>
      <SalePanel
        cart={cart}
        online={online}
        canDiscount={canDiscount}
        canPay={canPay}
        paying={payAsked}
        method={method}
        onMethod={setMethod}
        onCustomer={() => setDialog({ kind: 'customer' })}
        onDiscount={() => setDialog({ kind: 'discount' })}
        onClear={() => (items ? setDialog({ kind: 'clear' }) : doClear())}
        onPay={takePayment}
        holdSale={
          HoldSale ? <HoldSale branchId={branchId} online={online} notify={notify} onHolding={heldOrNot} /> : undefined
        }
        holdReasons={HoldReasons ? <HoldReasons branchId={branchId} /> : undefined}
      />
      <TotalBar cart={cart} canPay={canPay} paying={payAsked} onPay={takePayment} />

      {CustomerDialog && (
        <CustomerDialog
          open={dialog.kind === 'customer'}
          branchId={branchId}
          onClose={() => {
            closeDialog();
            refocus();
          }}
        />
      )}
      <Dialog
        open={dialog.kind === 'clear'}
        onClose={closeDialog}
        title="Clear this sale?"
        footer={
          <>
            <Button variant="secondary" onClick={closeDialog}>
              Keep Sale
            </Button>
            <Button variant="danger" onClick={doClear}>
              Clear Sale
            </Button>
          </>
        }
      >
        <p>{clearSaleText(unitCount(cart), amountToPay(cart), hasRx)}</p>
      </Dialog>
      <DiscountDialog
        open={dialog.kind === 'discount'}
        onClose={() => {
          closeDialog();
          refocus();
        }}
        cart={cart}
        limits={limits}
        roleLabel={session.user.roleLabel}
        branchId={branchId}
        userId={session.user.id}
        onApply={(discount) => {
          closeDialog();
          set((current) => {
            const { discount: _old, ...rest } = current;
            return discount ? { ...rest, discount } : rest;
          });
          refocus();
        }}
      />
      <BatchChooser
        line={batchLine}
        picks={batchLine ? picks.picksFor(batchLine) : undefined}
        branchId={branchId}
        onClose={() => {
          closeDialog();
          refocus();
        }}
        onChoose={(line, batch) => update(line.key, { batch })}
      />
      <NotInStockDialog
        line={missingLine}
        role={session.user.role}
        patientId={cart.patient?.id}
        againFrom={againFromFor(dialogs, missingLine)}
        onClose={() => {
          closeDialog();
          refocus();
        }}
        onLeave={(line, address) => {
          closeDialog();
          remove(line.key);
          if (address) globalThis.location.assign(address);
        }}
        onQueued={(line, pharmacist) => {
          closeDialog();
          remove(line.key);
          toast({
            tone: 'success',
            title: `Sent to ${pharmacist ?? 'the pharmacists'}`,
            body: `${line.name} × ${line.qty} is in the Prescriptions queue.`,
          });
          refocus();
        }}
        onHeld={(line, hold) => {
          dispatch({ type: 'held', referred: { hold, line } });
          remove(line.key);
          void queryClient.invalidateQueries({ queryKey: ['customer-holds', 'sent', branchId] });
          refocus();
        }}
      />
      <QuickAddDialog
        gtin={dialog.kind === 'quick-add' ? dialog.gtin : null}
        online={online}
        branchId={branchId}
        userId={session.user.id}
        onClose={() => {
          closeDialog();
          refocus();
        }}
        onAdded={quickAdded}
      />
    </div>
  );
}

function ReferredBar({ referred, branchId, onUndone }: { referred: Referred; branchId: string; onUndone: () => void }) {
  const toast = useToast();
  const queryClient = useQueryClient();
  const { restore } = useCart(branchId);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  const left = undoLeftText(referred.hold.undoUntil, now);
  useEffect(() => {
    if (left === null) onUndone();
  }, [left, onUndone]);
  if (left === null) return null;
  const undo = async () => {
    try {
      await api.undoCustomerHold(referred.hold.id);
      restore(referred.line);
      onUndone();
      void queryClient.invalidateQueries({ queryKey: ['customer-holds', 'sent', branchId] });
    } catch (error) {
      toast({ tone: 'danger', title: 'Undo failed', body: errorText(error) });
    }
  };
  return (
    <div className="referred-bar" role="status">
      <span>
        {firstTwoWords(referred.line.name)} held at {shortBranchName(referred.hold.atBranchName)} for the customer (
        {referred.hold.number})
      </span>
      <Button size="sm" variant="secondary" onClick={() => void undo()}>
        Undo · {left}
      </Button>
    </div>
  );
}
