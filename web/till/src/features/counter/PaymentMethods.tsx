// The counter's "Payment method" choice, taken to the payment page with the sale.
import { PaymentMethodChoice, type PaymentMethodOption } from '../../components/ui';
import type { PaymentMode } from '../../lib/records';

export const PAYMENT_METHODS = [
  { value: 'cash', label: 'Cash', icon: 'cash' },
  { value: 'transfer', label: 'Transfer', icon: 'transfer' },
  { value: 'card', label: 'Card', icon: 'card' },
  { value: 'split', label: 'Split', icon: 'split' },
] as const satisfies readonly PaymentMethodOption<PaymentMode>[];

export type PaymentMethod = PaymentMode;

export function PaymentMethods({ value, onChange }: { value: PaymentMethod; onChange: (m: PaymentMethod) => void }) {
  return (
    <div className="pay-methods-block">
      <div className="panel-label" id="pay-method-label">
        Payment method
      </div>
      <PaymentMethodChoice
        options={PAYMENT_METHODS}
        value={value}
        onChange={onChange}
        iconSize={20}
        aria-labelledby="pay-method-label"
      />
    </div>
  );
}
