// "Discount": a percentage or a fixed amount off the counter items, within
// the user's limits or approved by a manager.
import { useState } from 'react';
import { Alert, Button, Dialog, KeyValueList, Tabs, TextField } from '../../components/ui';
import { cartSubtotal, type Cart, type CartDiscount } from '../../lib/cart';
import {
  discountFigures,
  keepAmountChars,
  limitText,
  startingText,
  type DiscountKind,
  type DiscountLimits,
} from './discountRules';
import { koboText } from '../../utils/format/money';
import { ManagerApproval, type Approval } from './ManagerApproval';

const KINDS = [
  { value: 'percent', label: 'Percentage' },
  { value: 'amount', label: 'Fixed Amount' },
] as const;

export interface DiscountDialogProps {
  open: boolean;
  onClose: () => void;
  cart: Cart;
  limits: DiscountLimits;
  roleLabel: string;
  branchId: string;
  userId: string;
  onApply: (discount: CartDiscount | undefined) => void;
}

export function DiscountDialog(props: DiscountDialogProps) {
  // Mounted afresh for every opening: its state lives only while it is open.
  return props.open ? <DiscountForm {...props} /> : null;
}

function DiscountForm({ onClose, cart, limits, roleLabel, branchId, userId, onApply }: DiscountDialogProps) {
  const start = startingText(cart.discount);
  const [kind, setKind] = useState<DiscountKind>(start.kind);
  const [text, setText] = useState(start.text);
  const [asking, setAsking] = useState(false);
  const subtotal = cartSubtotal(cart);
  const f = discountFigures(kind, text, cart, limits);
  const value = kind === 'percent' ? f.typed : f.amount;
  const apply = (approval?: Approval) =>
    onApply({
      kind,
      value,
      ...(approval ? { approvalToken: approval.approvalToken, approvedBy: approval.approvedBy } : {}),
    });
  const disabled = f.error !== null || f.amount === 0;
  const aboveLimit = f.amount > 0 && !f.withinLimits;
  return (
    <>
      <Dialog
        open={!asking}
        onClose={onClose}
        title="Discount"
        footer={
          <>
            {cart.discount ? (
              <Button variant="secondary" onClick={() => onApply(undefined)}>
                Remove Discount
              </Button>
            ) : (
              <Button variant="secondary" onClick={onClose}>
                Cancel
              </Button>
            )}
            <Button variant="primary" disabled={disabled} onClick={() => (f.withinLimits ? apply() : setAsking(true))}>
              {f.withinLimits ? `Apply ${koboText(f.amount)} Discount` : 'Ask a Manager to Approve'}
            </Button>
          </>
        }
      >
        <Tabs
          label="Discount type"
          tabs={KINDS}
          value={kind}
          onChange={(k) => {
            setKind(k);
            setText('');
          }}
        />
        <TextField
          label={kind === 'percent' ? 'Percentage' : 'Amount (₦)'}
          inputMode="decimal"
          autoComplete="off"
          value={text}
          onValueChange={(v) => setText(keepAmountChars(v))}
          error={f.error}
        />
        <p>The discount is on the whole sale ({koboText(subtotal)}).</p>
        <KeyValueList
          items={[
            ['Discount', koboText(f.amount)],
            ['New total', koboText(subtotal - f.amount)],
            [`Your limit as ${roleLabel.toLowerCase()}`, limitText(limits)],
          ]}
        />
        {aboveLimit && (
          <Alert tone="warning">This is above your limit. A manager must approve it with their PIN.</Alert>
        )}
        <p className="dialog-note">
          Limits are set by the business in Settings. Approved discounts show on the receipt and the shift report.
        </p>
      </Dialog>
      <ManagerApproval
        open={asking}
        onClose={() => setAsking(false)}
        onApproved={(approval) => apply(approval)}
        action="discount"
        amountKobo={f.amount}
        branchId={branchId}
        userId={userId}
      />
    </>
  );
}
