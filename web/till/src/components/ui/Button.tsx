import { useLayoutEffect, useRef, type ComponentPropsWithRef, type Ref } from 'react';
import { Icon, type IconName } from './Icon';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger' | 'dark';
export type ButtonSize = 'sm' | 'md' | 'lg';

export interface ButtonProps extends ComponentPropsWithRef<'button'> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: IconName;
  full?: boolean;
  loading?: boolean;
}

const join = (...names: (string | false | undefined)[]) => names.filter(Boolean).join(' ');

export function Spinner({ size = 16 }: { size?: number }) {
  return <span className="spinner" aria-hidden="true" style={{ width: size, height: size }} />;
}

function setRef<T>(ref: Ref<T> | undefined, value: T | null) {
  if (typeof ref === 'function') ref(value);
  else if (ref) ref.current = value;
}

// A busy button is disabled, and the page takes the focus from it: once it is
// done it takes the focus back, so the keyboard goes on from where it was.
function useFocusThroughBusy(button: { current: HTMLButtonElement | null }, busy: boolean) {
  const hadFocus = useRef(false);
  useLayoutEffect(() => {
    if (busy) {
      hadFocus.current = document.activeElement === button.current;
    } else if (hadFocus.current) {
      hadFocus.current = false;
      const now = document.activeElement;
      if (now === null || now === document.body) button.current?.focus();
    }
  }, [busy, button]);
}

export function Button({
  variant = 'primary',
  size = 'md',
  icon,
  full,
  loading,
  disabled,
  className,
  type = 'button',
  children,
  ref,
  ...rest
}: ButtonProps) {
  const own = useRef<HTMLButtonElement | null>(null);
  useFocusThroughBusy(own, loading === true);
  return (
    <button
      {...rest}
      ref={(el) => {
        own.current = el;
        setRef(ref, el);
      }}
      type={type}
      className={join('btn', `btn-${variant}`, `btn-${size}`, full && 'btn-full', className)}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
    >
      {loading ? <Spinner /> : icon ? <Icon name={icon} size={size === 'lg' ? 20 : 18} /> : null}
      {children}
    </button>
  );
}

export interface IconButtonProps extends Omit<ComponentPropsWithRef<'button'>, 'children'> {
  icon: IconName;
  label: string;
  boxed?: boolean;
  size?: number;
}

export function IconButton({ icon, label, boxed, size = 20, className, type = 'button', ...rest }: IconButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      className={join('icon-btn', boxed && 'icon-btn-boxed', className)}
      aria-label={label}
      title={label}
    >
      <Icon name={icon} size={size} />
    </button>
  );
}

export { join as classNames };
