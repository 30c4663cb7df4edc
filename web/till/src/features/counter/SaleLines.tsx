// The lines of the sale: counter items with their stepper, prescriptions set
// by the pharmacist, and the chips of what is not in stock here.
import { memo } from 'react';
import { IconButton, Icon } from '../../components/ui';
import type { Cart, CartLine, DepartmentStyle } from '../../lib/cart';
import type { BatchPick } from '../../lib/catalogue';
import { koboText } from '../../utils/format/money';
import { batchText, checkedText, firstTwoWords, lineTag, packLabel, type OutOfStock } from './counterTexts';
import { shortBranchName } from '../../utils/format/productLabels';

export type DepartmentInks = Record<string, DepartmentStyle>;

// A line of a department the table does not have is not tinted.
const inkOf = (styles: DepartmentInks, department: string) => styles[department]?.ink ?? 'transparent';

interface LineProps {
  line: CartLine;
  ink: string;
  picks: readonly BatchPick[] | undefined;
  outOfStock: OutOfStock | null;
  onQty: (line: CartLine, qty: number) => void;
  onRemove: (line: CartLine) => void;
  onChangeBatch: (line: CartLine) => void;
}

const SaleLine = memo(function SaleLine({ line, ink, picks, outOfStock, onQty, onRemove, onChangeBatch }: LineProps) {
  const tag = lineTag(line, outOfStock);
  const batch = batchText(line, picks);
  return (
    <tr className="sale-line" style={{ borderLeftColor: ink }} data-line={line.key}>
      <td className="sale-line-item">
        <div className="sale-line-name">{line.name}</div>
        <div className="sale-line-sub">
          {line.hold ? (
            `Held for ${line.hold.number} · from ${shortBranchName(line.hold.fromBranchName)}`
          ) : (
            <>
              {packLabel(line)}
              {batch ? ` · ${batch}` : null}{' '}
              <span className={tag.danger ? 'line-tag line-tag-danger' : 'line-tag'}>{tag.text}</span>{' '}
              <button type="button" className="link-button" onClick={() => onChangeBatch(line)}>
                Change Batch
              </button>
            </>
          )}
        </div>
      </td>
      <td className="sale-line-qty">
        {line.hold ? (
          <span className="held-qty">
            <Icon name="lock" size={16} /> {line.qty} · held
          </span>
        ) : (
          <span className="stepper" role="group" aria-label={`Quantity of ${line.name}`}>
            <button type="button" aria-label={`One less ${line.name}`} onClick={() => onQty(line, line.qty - 1)}>
              −
            </button>
            <output aria-label="Quantity">{line.qty}</output>
            <button type="button" aria-label={`One more ${line.name}`} onClick={() => onQty(line, line.qty + 1)}>
              +
            </button>
          </span>
        )}
      </td>
      <td className="sale-line-money">{koboText(line.unitPriceKobo)}</td>
      <td className="sale-line-money sale-line-total">{koboText(line.qty * line.unitPriceKobo)}</td>
      <td className="sale-line-remove">
        <IconButton icon="close" label={`Remove ${line.name}`} onClick={() => onRemove(line)} />
      </td>
    </tr>
  );
});

export interface SaleLinesProps extends Omit<LineProps, 'line' | 'picks' | 'ink'> {
  cart: Cart;
  styles: DepartmentInks;
  picksFor: (line: CartLine) => readonly BatchPick[] | undefined;
}

export function SaleLines({ cart, styles, picksFor, ...actions }: SaleLinesProps) {
  const medicines = inkOf(styles, 'medicines');
  return (
    <table className="sale-lines">
      <thead>
        <tr>
          <th scope="col">Item</th>
          <th scope="col">Quantity</th>
          <th scope="col" className="sale-line-money">
            Each
          </th>
          <th scope="col" className="sale-line-money">
            Total
          </th>
          <th scope="col">
            <span className="visually-hidden">Remove</span>
          </th>
        </tr>
      </thead>
      <tbody>
        {cart.lines
          .filter((l) => !l.unavailable)
          .map((line) => (
            <SaleLine
              key={line.key}
              line={line}
              ink={inkOf(styles, line.department)}
              picks={picksFor(line)}
              {...actions}
            />
          ))}
        {(cart.prescriptions ?? []).flatMap((rx) =>
          rx.lines.map((l) => (
            <tr key={`${rx.prescriptionId}-${l.lineId}`} className="sale-line" style={{ borderLeftColor: medicines }}>
              <td className="sale-line-item">
                <div className="sale-line-name">
                  <span className="line-tag line-tag-rx">Rx</span> {l.name}
                </div>
                <div className="sale-line-sub">
                  {packLabel(l)} · batch {l.batchNumber}
                </div>
                <div className="sale-line-sub">{checkedText(rx)}</div>
              </td>
              <td className="sale-line-qty">
                <span className="held-qty">
                  <Icon name="lock" size={16} /> {l.packs} · set by pharmacist
                </span>
              </td>
              <td className="sale-line-money">{koboText(l.unitPriceKobo)}</td>
              <td className="sale-line-money sale-line-total">{koboText(l.totalKobo)}</td>
              <td />
            </tr>
          )),
        )}
      </tbody>
    </table>
  );
}

export function NotInStockRow({
  lines,
  onFind,
  onForget,
}: {
  lines: readonly CartLine[];
  onFind: (line: CartLine) => void;
  onForget: (line: CartLine) => void;
}) {
  if (lines.length === 0) return null;
  return (
    <div className="not-in-stock-row">
      <span className="not-in-stock-label">Not in stock here:</span>
      {lines.map((line) => (
        <span key={line.key} className="not-in-stock-chip">
          {firstTwoWords(line.name)}
          {line.elsewhere ? ` · ${line.elsewhere}` : null}{' '}
          <button type="button" className="link-button" onClick={() => onFind(line)}>
            Find
          </button>
          <IconButton icon="close" size={16} label={`Forget ${line.name}`} onClick={() => onForget(line)} />
        </span>
      ))}
    </div>
  );
}
