// A scrim with one modal panel: a press on the scrim or Escape closes it,
// and Tab stays inside the panel.
import { useEffect, useRef, type CSSProperties, type ReactNode, type RefObject } from 'react';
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

// The open layers, the newest last: Escape closes only the newest.
const layers: object[] = [];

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
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  });
  // On the window, not the panel: Escape closes the layer wherever the focus
  // is, also when the control that had it was disabled or removed.
  useEffect(() => {
    const layer = {};
    layers.push(layer);
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || layers.at(-1) !== layer) return;
      event.preventDefault();
      close.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      layers.splice(layers.indexOf(layer), 1);
    };
  }, []);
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
        onKeyDown={(e) => panel.current && trapTab(panel.current, e)}
      >
        {children}
      </div>
    </div>
  );
}
