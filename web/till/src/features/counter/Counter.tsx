// The counter: search, lines, the sale panel and the dialogs that work on the cart.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef } from 'react';
import { Alert, Button, Dialog, modalOver, Popover, useToast, type ToastInput } from '../../components/ui';
import {
  amountToPay,
  canTakePayment,
  cartStore,
  departmentsPresent,
  discountAllowed,
  departmentStyles,
  hasSaleItems,
  paymentUnsettled,
  saleTiming,
  unavailableLines,
  UNSETTLED_REFUSED,
  UNSETTLED_TEXT,
  UNSETTLED_TITLE,
  unitCount,
  useCart,
} from '../../lib/cart';
import type { SearchResult } from '../../lib/catalogue';
import type { Session, TillState } from '../../lib/offline/records';
import { useOfflineRouter, useOnline } from '../../lib/online';
import { pharmacistOnDuty } from '../../lib/till';
import { errorText } from '../../utils/format/counterFormat';
import { decideAdd, decideQuickPick, quickAddedItem, type AddDecision } from './addRules';
import { BatchChooser } from './BatchChooser';
import { againFromFor } from './counterDialogs';
import { batchLineOf, COUNTER_START, counterState, keptTakeDue, missingLineOf, takeOutcome } from './counterState';
import { clearSaleText } from './counterTexts';
import { useCounterSlots } from './CounterSlots';
import { DiscountDialog } from './DiscountDialog';
import { NotInStockDialog } from './NotInStockDialog';
import { type PaymentMethod } from './PaymentMethods';
import { QuickAddDialog, type QuickAdded } from './QuickAddDialog';
import { QuickPickTiles, useQuickPicks, type QuickPick } from './QuickPicks';
import { ReferredBar } from './ReferredBar';
import { ShiftNotices } from './ShiftNotices';
import { StartPanel } from './StartPanel';
import { TillRow } from './TillRow';
import { NotInStockRow, SaleLines } from './SaleLines';
import { SalePanel, TotalBar } from './SalePanel';
import { useSalePicks } from './useSalePicks';
import { useCounterKeys } from './useCounterKeys';
import { useCounterParameter } from './useCounterParameter';
import { useKeptTake } from './useKeptTake';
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
  const [state, dispatch] = useReducer(counterState, COUNTER_START);
  const { dialogs, method, payAsked } = state;
  const { dialog, referred } = dialogs;
  const setDialog = (next: typeof dialog) => dispatch({ type: 'open', dialog: next });
  const closeDialog = useCallback(() => dispatch({ type: 'close' }), []);
  const undoOver = useCallback(() => dispatch({ type: 'undo-over' }), []);
  const setMethod = useCallback((next: PaymentMethod) => dispatch({ type: 'method', method: next }), []);
  const setScanning = useCallback((busy: boolean) => dispatch({ type: 'scanning', busy }), []);
  const heldOrNot = useCallback((busy: boolean) => dispatch({ type: 'holding', busy }), []);
  const picks = useSalePicks(cart, branchId);
  const quickPicks = useQuickPicks(branchId, online);
  const styles = departmentStyles(useSalesSettings(online).data);
  const limits = session.limits ?? {};

  useLayoutEffect(() => {
    saleTiming.installTimingListeners();
    search.current?.focus();
  }, []);
  // Whatever tried to change a cart whose payment is unsettled, the cashier hears why it didn't.
  useEffect(
    () =>
      cartStore.onRefused(() => {
        toast({ tone: 'danger', title: UNSETTLED_TITLE, body: UNSETTLED_REFUSED });
        refocus();
      }),
    [toast, refocus],
  );

  const hasRx = (cart.prescriptions?.length ?? 0) > 0;
  const items = hasSaleItems(cart);
  const canPay = canTakePayment(cart) && !picks.outOfStock && !(!online && hasRx);
  const discountOk = discountAllowed(cart, limits);
  const takePayment = useCallback(() => {
    const outcome = takeOutcome(state, { picksFetching: picks.fetching, canPay, discountOk, modal: modalOver() });
    dispatch({ type: 'take', outcome });
    if (outcome === 'pay') router.push(`/pos/pay?method=${method}`);
  }, [state, picks.fetching, canPay, discountOk, method, router]);
  const pay = useKeptTake(takePayment, keptTakeDue(state, picks.fetching));
  useCounterKeys(search, pay);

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

  const missingLine = missingLineOf(state, cart.lines);
  const batchLine = batchLineOf(state, cart.lines);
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
        <ShiftNotices till={till} userId={session.user.id} />
        {paymentUnsettled(cart) && (
          <Alert tone="warning" title={UNSETTLED_TITLE}>
            {UNSETTLED_TEXT}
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
            <StartPanel
              tiles={tiles}
              departments={departments}
              styles={styles}
              onDuty={onDuty}
              onAdd={(p) => addQuickPick(p, () => {})}
            />
          )}
        </div>
        <TillRow
          branchId={branchId}
          online={online}
          endOfDay={session.permissions.includes('approve_count')}
          SyncChip={SyncChip}
        />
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
