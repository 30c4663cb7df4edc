// What a product search field takes: the cart feature's field and the counter's
// slot for it share this one shape.
import type { ReactNode, Ref } from 'react';
import type { SearchResult } from './offlinePicking';

export type PickSource = 'search' | 'scan';

export interface ProductSearchProps {
  onPick: (product: SearchResult, source: PickSource) => void;
  /** sent to the server unchanged; the offline search falls back to the session's branch */
  branchId?: string;
  placeholder?: string;
  autoFocus?: boolean;
  controlledNeedsRx?: boolean;
  pomLocked?: boolean;
  counter?: boolean;
  inputRef?: Ref<HTMLInputElement>;
  /** a key hint shown at the end of the field */
  shortcut?: string;
  /** enters, once it shows, a scan carried from the page before (`carryScan`) as if typed with Enter */
  takesCarriedScan?: boolean;
  onUnknownBarcode?: (gtin: string) => void;
  onReference?: (reference: string) => void;
  /** true while a scanned code's look-up is on its way to `onPick`, false once every one has landed */
  onScanning?: (inFlight: boolean) => void;
  addon?: ReactNode;
}
