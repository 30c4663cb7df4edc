import { useId, useState, type InputHTMLAttributes, type KeyboardEvent } from 'react';

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  label: string;
  value: string;
  onValueChange: (value: string) => void;
  error?: string | null;
  hint?: string;
  /** Chips whose text is appended to the field's text. */
  suggestions?: string[];
  /** Offered on an empty field; Tab or the right arrow accepts it. */
  fillText?: string;
}

export function TextField({
  label,
  value,
  onValueChange,
  error,
  hint,
  suggestions,
  fillText,
  type = 'text',
  id,
  className,
  onKeyDown,
  ...rest
}: TextFieldProps) {
  const ownId = useId();
  const inputId = id ?? ownId;
  const noteId = `${inputId}-note`;
  const [shown, setShown] = useState(false);
  const password = type === 'password';
  const note = error || hint;

  function keyDown(event: KeyboardEvent<HTMLInputElement>) {
    onKeyDown?.(event);
    if (event.defaultPrevented || !fillText || value !== '') return;
    if (event.key === 'Tab' || event.key === 'ArrowRight') {
      event.preventDefault();
      onValueChange(fillText);
    }
  }

  return (
    <div className={className ? `field ${className}` : 'field'}>
      <label className="field-label" htmlFor={inputId}>
        {label}
      </label>
      <div className="field-box">
        <input
          {...rest}
          id={inputId}
          type={password && shown ? 'text' : type}
          className="input"
          value={value}
          placeholder={value === '' && fillText ? fillText : rest.placeholder}
          onChange={(e) => onValueChange(e.currentTarget.value)}
          onKeyDown={keyDown}
          aria-invalid={error ? true : undefined}
          aria-describedby={note ? noteId : undefined}
        />
        {password && (
          <button type="button" className="field-toggle" onClick={() => setShown((s) => !s)}>
            {shown ? 'Hide' : 'Show'}
          </button>
        )}
      </div>
      {suggestions && suggestions.length > 0 && (
        <div className="chips">
          {suggestions.map((text) => (
            <button
              key={text}
              type="button"
              className="chip"
              onClick={() => onValueChange(value === '' ? text : `${value.replace(/\s+$/, '')} ${text}`)}
            >
              {text}
            </button>
          ))}
        </div>
      )}
      {note && (
        <p id={noteId} className={error ? 'field-error' : 'field-hint'}>
          {note}
        </p>
      )}
    </div>
  );
}
