// A scrim with one modal panel: a press on the scrim or Escape closes it,
// and Tab stays inside the panel.
import type { CSSProperties, ReactNode, RefObject } from 'react';
import { trapTab } from './focus';

export interface ModalLayerProps {
  panel: RefObject<HTMLDivElement | null>;
  onClose: () => void;
  scrimClassName: string;
  panelClassName: string;
  label?: string;
  labelledBy?: string;
  style?: CSSProperties;
  children: ReactNode;
}

export function ModalLayer({
  panel,
  onClose,
  scrimClassName,
  panelClassName,
  label,
  labelledBy,
  style,
  children,
}: ModalLayerProps) {
  return (
    <div
      className={scrimClassName}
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
        className={panelClassName}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={labelledBy}
        style={style}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.stopPropagation();
            onClose();
          } else if (panel.current) trapTab(panel.current, e);
        }}
      >
        {children}
      </div>
    </div>
  );
}
