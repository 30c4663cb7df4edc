// "Payment method": a radio group whose arrow keys move the choice and the focus, wrapping.
import { useRef, type KeyboardEvent } from 'react';
import { Icon, type IconName } from '../../components/ui';

export const PAYMENT_METHODS = [
  { value: 'cash', label: 'Cash', icon: 'cash' },
  { value: 'transfer', label: 'Transfer', icon: 'transfer' },
  { value: 'card', label: 'Card', icon: 'card' },
  { value: 'split', label: 'Split', icon: 'split' },
] as const satisfies readonly { value: string; label: string; icon: IconName }[];

export type PaymentMethod = (typeof PAYMENT_METHODS)[number]['value'];

const STEP: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function PaymentMethods({ value, onChange }: { value: PaymentMethod; onChange: (m: PaymentMethod) => void }) {
  const group = useRef<HTMLDivElement>(null);
  function keyDown(event: KeyboardEvent) {
    const step = STEP[event.key];
    if (!step) return;
    event.preventDefault();
    const at = PAYMENT_METHODS.findIndex((m) => m.value === value);
    const next = PAYMENT_METHODS[(at + step + PAYMENT_METHODS.length) % PAYMENT_METHODS.length];
    onChange(next.value);
    group.current?.querySelector<HTMLElement>(`[data-value="${next.value}"]`)?.focus();
  }
  return (
    <div className="pay-methods-block">
      <div className="panel-label" id="pay-method-label">
        Payment method
      </div>
      <div ref={group} className="pay-methods" role="radiogroup" aria-labelledby="pay-method-label" onKeyDown={keyDown}>
        {PAYMENT_METHODS.map((m) => (
          <button
            key={m.value}
            type="button"
            role="radio"
            data-value={m.value}
            aria-checked={m.value === value}
            tabIndex={m.value === value ? 0 : -1}
            className="pay-method"
            onClick={() => onChange(m.value)}
          >
            <Icon name={m.icon} size={20} />
            {m.label}
          </button>
        ))}
      </div>
    </div>
  );
}
