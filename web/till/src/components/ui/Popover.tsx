// A button that opens a panel; a press outside or Escape closes it and gives
// focus back to the button.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';

export interface PopoverProps {
  label: ReactNode;
  /** Accessible name of the button when its content is not text. */
  ariaLabel?: string;
  buttonClassName?: string;
  /** The panel; a function of `close` when something inside ends it (focus then stays where the panel's action puts it). */
  children: ReactNode | ((close: () => void) => ReactNode);
  align?: 'start' | 'end';
}

export function Popover({
  label,
  ariaLabel,
  buttonClassName = 'btn btn-secondary btn-md',
  children,
  align = 'start',
}: PopoverProps) {
  const [open, setOpen] = useState(false);
  const wrap = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panelId = useId();

  useEffect(() => {
    if (!open) return;
    const closeAndReturn = () => {
      setOpen(false);
      button.current?.focus();
    };
    const onPointer = (e: PointerEvent) => {
      if (wrap.current && !wrap.current.contains(e.target as Node)) closeAndReturn();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      // taken: a dialog around the popover stays open
      e.preventDefault();
      closeAndReturn();
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div ref={wrap} className="popover">
      <button
        ref={button}
        type="button"
        className={buttonClassName}
        aria-label={ariaLabel}
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        {label}
      </button>
      {open && (
        <div id={panelId} className={`popover-panel popover-${align}`}>
          {typeof children === 'function' ? children(() => setOpen(false)) : children}
        </div>
      )}
    </div>
  );
}
