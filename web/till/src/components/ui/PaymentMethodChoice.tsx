// "Payment method": a radio group of tiles whose arrow keys move the choice and
// the focus, wrapping. The page gives the methods it offers.
import { Icon, type IconName } from './Icon';
import { useRovingChoice } from './useRovingChoice';

export interface PaymentMethodOption<T extends string> {
  value: T;
  label: string;
  icon: IconName;
}

const STEP: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function PaymentMethodChoice<T extends string>({
  options,
  value,
  onChange,
  iconSize,
  ...named
}: {
  options: readonly PaymentMethodOption<T>[];
  value: T;
  onChange: (value: T) => void;
  iconSize: number;
} & ({ 'aria-label': string } | { 'aria-labelledby': string })) {
  const roving = useRovingChoice(
    options.map((m) => m.value),
    value,
    onChange,
    STEP,
  );
  return (
    <div {...roving} className="pay-methods" role="radiogroup" {...named}>
      {options.map((m) => (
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
          <Icon name={m.icon} size={iconSize} />
          {m.label}
        </button>
      ))}
    </div>
  );
}
