// A modal dialog in a portal: Escape and a press on the scrim close it;
// focus goes to its first field, button or link and back on close.
import { useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { IconButton } from './Button';
import { trapTab } from './focus';
import { useModalFocus } from './useModalFocus';

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  width?: number;
  centered?: boolean;
  /** Name of the close button. */
  closeLabel?: string;
}

export function Dialog({
  open,
  onClose,
  title,
  children,
  footer,
  width = 460,
  centered,
  closeLabel = 'Close',
}: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const close = useRef<HTMLButtonElement>(null);
  useModalFocus(open, body, { fallback: close });
  if (!open || typeof document === 'undefined') return null;
  return createPortal(
    <div
      className={centered ? 'scrim scrim-centered' : 'scrim'}
      onMouseDown={(e) => {
        // prevented, so the press does not take the focus given back
        if (e.target === e.currentTarget) {
          e.preventDefault();
          onClose();
        }
      }}
    >
      <div
        ref={panel}
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        style={{ width, maxWidth: 'calc(100vw - 32px)' }}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.stopPropagation();
            onClose();
          } else if (panel.current) trapTab(panel.current, e);
        }}
      >
        <div className="dialog-head">
          <h2 id={titleId} className="dialog-title">
            {title}
          </h2>
          <IconButton ref={close} icon="close" label={closeLabel} onClick={onClose} />
        </div>
        <div ref={body} className="dialog-content">
          {children}
          {footer && <div className="dialog-foot">{footer}</div>}
        </div>
      </div>
    </div>,
    document.body,
  );
}
