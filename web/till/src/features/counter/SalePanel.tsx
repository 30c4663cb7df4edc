// "This sale": customer, counts, discount, total, payment method and the actions.
import { Button } from '../../components/ui';
import {
  amountToPay,
  availableLines,
  cartGross,
  discountAmount,
  hasSaleItems,
  itemCount,
  unitCount,
  type Cart,
} from '../../lib/cart';
import { koboText } from '../../utils/format/money';
import { countRowText, discountAmountText, discountLabel, initials } from './counterTexts';
import { PaymentMethods, type PaymentMethod } from './PaymentMethods';
import type { ReactNode } from 'react';

export interface SalePanelProps {
  cart: Cart;
  online: boolean;
  canDiscount: boolean;
  canPay: boolean;
  /** a press waits for the batches the sale takes */
  paying: boolean;
  method: PaymentMethod;
  onMethod: (m: PaymentMethod) => void;
  onCustomer: () => void;
  onDiscount: () => void;
  onClear: () => void;
  onPay: () => void;
  holdSale?: ReactNode;
  holdReasons?: ReactNode;
}

export function SalePanel(p: SalePanelProps) {
  const { cart } = p;
  const items = hasSaleItems(cart);
  const hasRx = (cart.prescriptions?.length ?? 0) > 0;
  const toPay = amountToPay(cart);
  const patient = cart.patient;
  return (
    <aside className="sale-panel" aria-labelledby="sale-panel-title">
      <h2 id="sale-panel-title" className="panel-title">
        This sale
      </h2>
      <button type="button" className="customer-button" onClick={p.onCustomer} disabled={!!patient && hasRx}>
        <span className="customer-initials" aria-hidden="true">
          {patient ? initials(patient.name) : '+'}
        </span>
        <span className="customer-text">
          <strong>{patient ? patient.name : 'Walk-in customer'}</strong>
          <span>{patient ? `${patient.id}${hasRx ? ' · the prescription’s patient' : ''}` : 'Optional'}</span>
        </span>
        {!(patient && hasRx) && <span className="customer-action">{patient ? 'Change' : 'Add Customer'}</span>}
      </button>
      <dl className="sale-sums">
        <div className="sale-sum">
          <dt>{countRowText(itemCount(cart), unitCount(cart))}</dt>
          <dd>{koboText(cartGross(cart))}</dd>
        </div>
        <div className="sale-sum">
          <dt>{discountLabel(cart)}</dt>
          <dd>{discountAmountText(discountAmount(cart))}</dd>
        </div>
        {hasRx && cart.discount && (
          <p className="sale-hint">The discount is on the counter items only, not the prescription.</p>
        )}
        <div className="sale-sum sale-total">
          <dt>Total</dt>
          <dd data-testid="sale-total">{koboText(toPay)}</dd>
        </div>
      </dl>
      <PaymentMethods value={p.method} onChange={p.onMethod} />
      {!p.online && hasRx && <p className="sale-hint">Paying for a prescription needs a connection.</p>}
      <div className="sale-actions">
        {p.holdSale}
        {p.canDiscount && (
          <Button variant="secondary" disabled={availableLines(cart).length === 0} onClick={p.onDiscount}>
            Discount
          </Button>
        )}
        <Button variant="secondary" disabled={!items && !patient} onClick={p.onClear}>
          Clear
        </Button>
      </div>
      {p.holdReasons}
      <Button
        variant="primary"
        size="lg"
        full
        className="take-payment"
        disabled={!p.canPay}
        loading={p.paying}
        onClick={p.onPay}
      >
        <span>Take Payment</span>
        {items && (
          <>
            <span className="take-payment-amount">{koboText(toPay)}</span>
            <kbd className="key-hint">F8</kbd>
          </>
        )}
      </Button>
    </aside>
  );
}

export function TotalBar({
  cart,
  canPay,
  paying,
  onPay,
}: {
  cart: Cart;
  canPay: boolean;
  paying: boolean;
  onPay: () => void;
}) {
  return (
    <div className="total-bar">
      <span className="total-bar-label">Total</span>
      <span className="total-bar-amount">{koboText(amountToPay(cart))}</span>
      <Button variant="primary" size="lg" disabled={!canPay} loading={paying} onClick={onPay}>
        Take Payment
      </Button>
    </div>
  );
}
