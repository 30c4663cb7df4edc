// A row of digit boxes over one numeric input.
import { forwardRef } from 'react';

export interface CodeInputProps {
  value: string;
  onChange: (digits: string) => void;
  label: string;
  length?: number;
  mask?: boolean;
  disabled?: boolean;
  autoFocus?: boolean;
  invalid?: boolean;
}

export const CodeInput = forwardRef<HTMLInputElement, CodeInputProps>(function CodeInput(
  { value, onChange, label, length = 6, mask, disabled, autoFocus, invalid },
  ref,
) {
  const digits = value.slice(0, length);
  return (
    <div className={invalid ? 'code-input code-input-invalid' : 'code-input'}>
      <input
        ref={ref}
        className="code-input-field"
        aria-label={label}
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={length}
        value={digits}
        disabled={disabled}
        autoFocus={autoFocus}
        aria-invalid={invalid || undefined}
        onChange={(e) => onChange(e.currentTarget.value.replace(/\D/g, '').slice(0, length))}
      />
      <div className="code-input-boxes" aria-hidden="true">
        {Array.from({ length }, (_, i) => (
          <span key={i} className={i === digits.length ? 'code-box code-box-next' : 'code-box'}>
            {i < digits.length ? (mask ? '•' : digits[i]) : ''}
          </span>
        ))}
      </div>
    </div>
  );
});
