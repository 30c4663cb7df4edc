// The 4-digit PIN pad of the offline sign-in and the locked till: dots that
// show how many digits are in, the error, and twelve large keys.
import type { ReactNode } from 'react';
import './pinPad.css';

export const PIN_LENGTH = 4;

export interface PadKey {
  /** a digit "0"–"9", or the name of an action the page handles */
  key: string;
  label: string;
  icon?: ReactNode;
  disabled?: boolean;
}

export const DIGIT_KEYS: PadKey[] = [...'123456789'].map((d) => ({ key: d, label: d }));

export interface PinPadProps {
  entered: number;
  keys: readonly PadKey[];
  onKey(key: string): void;
  disabled?: boolean;
  error?: string | null;
  children?: ReactNode;
}

export function PinPad({ entered, keys, onKey, disabled, error, children }: PinPadProps) {
  return (
    <div className="pin-pad">
      {children}
      <div className="pin-dots">
        {Array.from({ length: PIN_LENGTH }, (_, i) => (
          <span key={i} className={i < entered ? 'pin-dot pin-dot-on' : 'pin-dot'} aria-hidden="true" />
        ))}
        <span className="visually-hidden" aria-live="polite">
          {`${entered} of ${PIN_LENGTH} digits entered`}
        </span>
      </div>
      <p className="pin-error" role="alert">
        {error ?? ''}
      </p>
      <div className="pin-keys">
        {keys.map((k) => (
          <button
            key={k.key}
            type="button"
            className={/^\d$/.test(k.key) ? 'pin-key' : 'pin-key pin-key-action'}
            disabled={disabled || k.disabled}
            onClick={() => onKey(k.key)}
          >
            {k.icon}
            {k.label}
          </button>
        ))}
      </div>
    </div>
  );
}
