// The payment method choice and the rows that take the money.
import { Button, PaymentMethodChoice, TextField, type IconName } from '../../components/ui';
import { PAYMENT_METHODS, PAYMENT_MODES } from '../../lib/records';
import { amountInputText, payText, wholeNairaText } from '../../utils/format/money';
import {
  MAX_PAYMENT_ROWS,
  changeDue,
  paymentStatus,
  quickCashAmounts,
  rowErrors,
  type PaymentMode,
  type PaymentRow,
} from './paymentModel';
import type { PaymentState } from './usePayment';

const MODE_LABELS: Record<PaymentMode, string> = { cash: 'Cash', transfer: 'Transfer', card: 'Card', split: 'Split' };
const MODE_ICONS: Record<PaymentMode, IconName> = { cash: 'cash', transfer: 'transfer', card: 'card', split: 'split' };

/** Typed money keeps digits, "." and "," only. */
const moneyText = (text: string) => text.replace(/[^\d.,]/g, '');

function MethodChoice({ state }: { state: PaymentState }) {
  const modes = PAYMENT_MODES.filter((m) => m !== 'split' || state.allowSplit);
  return (
    <PaymentMethodChoice
      options={modes.map((mode) => ({ value: mode, label: MODE_LABELS[mode], icon: MODE_ICONS[mode] }))}
      value={state.mode}
      onChange={state.setMode}
      iconSize={22}
      aria-label="Payment method"
    />
  );
}

function SingleRow({
  state,
  busy,
  onExact,
}: {
  state: PaymentState;
  busy: boolean;
  onExact: (rows: PaymentRow[]) => void;
}) {
  const row = state.active[0];
  const shown = state.touched.has(`single:${state.mode}`);
  const errors = shown ? rowErrors(row) : {};
  if (state.mode === 'cash') {
    const exact = amountInputText(state.totalKobo);
    const change = changeDue(state.active);
    return (
      <div className="pay-single">
        <TextField
          label="Handed over"
          inputMode="decimal"
          autoComplete="off"
          placeholder="Optional · for the change"
          value={row.tendered}
          onValueChange={(text) => state.setSingle({ tendered: moneyText(text) })}
          error={errors.tendered}
          autoFocus
        />
        <div className="pay-quick" role="group" aria-label="Quick cash">
          <Button
            variant="secondary"
            size="lg"
            disabled={busy}
            aria-pressed={row.tendered === exact}
            onClick={() => {
              state.setSingle({ tendered: exact });
              onExact([{ ...row, tendered: exact }]);
            }}
          >
            Exact
          </Button>
          {quickCashAmounts(state.totalKobo).map((kobo) => (
            <Button
              key={kobo}
              variant="secondary"
              size="lg"
              disabled={busy}
              aria-pressed={row.tendered === amountInputText(kobo)}
              onClick={() => state.setSingle({ tendered: amountInputText(kobo) })}
            >
              {wholeNairaText(kobo)}
            </Button>
          ))}
        </div>
        {change !== null && (
          <p className="pay-change" role="status">
            <span>Give change</span> <strong>{payText(change)}</strong>
          </p>
        )}
      </div>
    );
  }
  const card = state.mode === 'card';
  return (
    <div className="pay-single">
      <TextField
        label={card ? 'Slip number from the terminal' : 'Transfer reference'}
        placeholder={card ? 'e.g. 004512' : 'Reference'}
        autoComplete="off"
        value={row.reference}
        onValueChange={(reference) => state.setSingle({ reference })}
        error={errors.reference}
        autoFocus
      />
      {!card && <SeenTick row={row} error={errors.seen} onChange={(seen) => state.setSingle({ seen })} />}
    </div>
  );
}

function SeenTick({ row, error, onChange }: { row: PaymentRow; error?: string; onChange: (seen: boolean) => void }) {
  return (
    <label className="pay-tick">
      <input type="checkbox" checked={row.seen} onChange={(e) => onChange(e.currentTarget.checked)} />
      <span>Seen in bank app</span>
      {error && <span className="field-error">{error}</span>}
    </label>
  );
}

function SplitRows({ state }: { state: PaymentState }) {
  const status = paymentStatus(state.rows, state.totalKobo);
  return (
    <div className="pay-split">
      <table className="pay-table" aria-label="Payment methods">
        <thead>
          <tr>
            <th scope="col">Method</th>
            <th scope="col">Amount</th>
            <th scope="col">Details</th>
            <th scope="col">
              <span className="visually-hidden">Remove</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {state.rows.map((row, i) => {
            const n = i + 1;
            const errors = state.touched.has(`row:${i}`) || status.tone === 'ok' ? rowErrors(row) : {};
            return (
              <tr key={i}>
                <td>
                  <div className="pay-row-methods" role="group" aria-label={`Method ${n}`}>
                    {PAYMENT_METHODS.map((method) => (
                      <button
                        key={method}
                        type="button"
                        className="chip"
                        aria-pressed={row.method === method}
                        onClick={() => state.setRow(i, { method })}
                      >
                        {MODE_LABELS[method]}
                      </button>
                    ))}
                  </div>
                </td>
                <td>
                  <input
                    className="input"
                    aria-label={`Amount ${n} (₦)`}
                    aria-invalid={errors.amount ? true : undefined}
                    placeholder="0.00"
                    inputMode="decimal"
                    autoComplete="off"
                    value={row.amount}
                    onChange={(e) => state.setRow(i, { amount: moneyText(e.currentTarget.value) })}
                  />
                  {errors.amount && <p className="field-error">{errors.amount}</p>}
                </td>
                <td>
                  {row.method === 'cash' ? (
                    <input
                      className="input"
                      aria-label={`Cash handed over ${n} (₦)`}
                      aria-invalid={errors.tendered ? true : undefined}
                      placeholder="Handed over · optional"
                      inputMode="decimal"
                      autoComplete="off"
                      value={row.tendered}
                      onChange={(e) => state.setRow(i, { tendered: moneyText(e.currentTarget.value) })}
                    />
                  ) : (
                    <input
                      className="input"
                      aria-label={row.method === 'card' ? `Slip number ${n}` : `Transfer reference ${n}`}
                      aria-invalid={errors.reference ? true : undefined}
                      placeholder={row.method === 'card' ? 'Slip number' : 'Reference'}
                      autoComplete="off"
                      value={row.reference}
                      onChange={(e) => state.setRow(i, { reference: e.currentTarget.value })}
                    />
                  )}
                  {row.method === 'transfer' && <SeenTick row={row} onChange={(seen) => state.setRow(i, { seen })} />}
                  {(errors.tendered ?? errors.reference ?? errors.seen) && (
                    <p className="field-error">{errors.tendered ?? errors.reference ?? errors.seen}</p>
                  )}
                </td>
                <td>
                  {state.rows.length > 1 && (
                    <button
                      type="button"
                      className="icon-btn"
                      aria-label={`Remove method ${n}`}
                      title={`Remove method ${n}`}
                      onClick={() => state.removeRow(i)}
                    >
                      ×
                    </button>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {state.rows.length < MAX_PAYMENT_ROWS && (
        <Button variant="ghost" onClick={state.addRow}>
          + Add Another Method
        </Button>
      )}
      <p className={`pay-status pay-status-${status.tone}`} role="status">
        {status.tone === 'ok' ? (
          <>
            ✓ Fully paid <strong>{payText(state.totalKobo)}</strong>
          </>
        ) : (
          status.label
        )}
      </p>
    </div>
  );
}

export function PaymentRows({
  state,
  busy,
  onExact,
}: {
  state: PaymentState;
  busy: boolean;
  onExact: (rows: PaymentRow[]) => void;
}) {
  return (
    <div className="pay-rows">
      <MethodChoice state={state} />
      {state.mode === 'split' ? <SplitRows state={state} /> : <SingleRow state={state} busy={busy} onExact={onExact} />}
    </div>
  );
}
