// "Choose a Batch": sell a line from a later batch than the earliest-expiring one, with a reason.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button, Dialog, LoadError, Skeleton, TextField } from '../../components/ui';
import { api } from '../../lib/api/api';
import type { CartBatch, CartLine } from '../../lib/cart';
import { isExpired, today, type BatchPick } from '../../lib/catalogue';
import { shortDate } from '../../utils/format/timeText';
import { NO_EXPIRY } from './counterTexts';

export const BATCH_REASONS = ['Customer asked for a longer expiry', 'Earliest batch damaged or not on the shelf'];
const OTHER = 'Other (specify)';

export interface BatchChooserProps {
  line: CartLine | null;
  picks: readonly BatchPick[] | undefined;
  branchId: string;
  onClose: () => void;
  onChoose: (line: CartLine, batch: CartBatch | undefined) => void;
}

export function BatchChooser(props: BatchChooserProps) {
  return props.line ? <Chooser {...props} line={props.line} key={props.line.key} /> : null;
}

const rowKey = (b: { batchId: string; locationId: string }) => `${b.batchId}@${b.locationId}`;

function Chooser({ line, picks, branchId, onClose, onChoose }: BatchChooserProps & { line: CartLine }) {
  const stock = useQuery({
    queryKey: ['product-stock', line.productId, branchId],
    queryFn: () => api.getProductStock(line.productId, branchId),
  });
  // an expired batch is never sold, whatever state the stock gives it
  const day = today();
  const rows = (stock.data ?? []).filter(
    (b) => b.state === 'available' && b.qty >= line.packUnits && !isExpired(b, day),
  );
  const first = rows[0];
  const suggested = picks?.[0] ?? first;
  const [chosen, setChosen] = useState<string | null>(line.batch ? rowKey(line.batch) : null);
  const selectedKey = chosen ?? (first ? rowKey(first) : null);
  const selected = rows.find((b) => rowKey(b) === selectedKey) ?? null;
  const lineReason = line.batch?.reason;
  const [reason, setReason] = useState(
    lineReason && !BATCH_REASONS.includes(lineReason) ? OTHER : (lineReason ?? BATCH_REASONS[0]),
  );
  const [other, setOther] = useState(lineReason && !BATCH_REASONS.includes(lineReason) ? lineReason : '');
  const differs = !!selected && !!suggested && rowKey(selected) !== rowKey(suggested);
  const reasonText = reason === OTHER ? other.trim() : reason;
  const canUse = differs && reasonText.length >= 3;
  const firstNumber = first?.batchNumber;
  const done = (batch: CartBatch | undefined) => {
    onChoose(line, batch);
    onClose();
  };

  let body;
  if (stock.isError) body = <LoadError error={stock.error} onRetry={() => void stock.refetch()} />;
  else if (!stock.data) body = <Skeleton height={120} />;
  else
    body = (
      <>
        <table className="batch-table">
          <thead>
            <tr>
              <th scope="col" />
              <th scope="col">Batch</th>
              <th scope="col">Expires</th>
              <th scope="col">Location</th>
              <th scope="col">On Hand</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((b, i) => (
              <tr key={rowKey(b)}>
                <td>
                  <input
                    type="radio"
                    name="batch"
                    aria-label={`Batch ${b.batchNumber}`}
                    checked={rowKey(b) === selectedKey}
                    onChange={() => setChosen(rowKey(b))}
                  />
                </td>
                <td>
                  {b.batchNumber}
                  {i === 0 && <span className="line-tag">Earliest expiry</span>}
                </td>
                <td>{b.expiresOn === NO_EXPIRY ? 'No expiry' : shortDate(b.expiresOn)}</td>
                <td>{b.locationName}</td>
                <td>{Math.floor(b.qty / line.packUnits)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {differs && (
          <fieldset className="batch-reasons">
            <legend>Why not {firstNumber}?</legend>
            {[...BATCH_REASONS, OTHER].map((r) => (
              <label key={r} className="radio-line">
                <input type="radio" name="batch-reason" checked={reason === r} onChange={() => setReason(r)} /> {r}
              </label>
            ))}
            {reason === OTHER && <TextField label="Reason" value={other} onValueChange={setOther} />}
            {reason === BATCH_REASONS[1] && <p className="dialog-note">Inform the pharmacist so it can be checked.</p>}
          </fieldset>
        )}
        <p className="dialog-note">Every batch change is logged with your name, the reason and the time.</p>
      </>
    );

  return (
    <Dialog
      open
      width={620}
      onClose={onClose}
      title={`Choose a Batch · ${line.name}`}
      footer={
        <>
          <Button variant="secondary" onClick={() => done(undefined)}>
            Keep {firstNumber ?? 'Earliest'}
          </Button>
          <Button
            variant="primary"
            disabled={!canUse}
            onClick={() =>
              selected &&
              done({
                batchId: selected.batchId,
                batchNumber: selected.batchNumber,
                expiresOn: selected.expiresOn,
                locationId: selected.locationId,
                reason: reasonText,
              })
            }
          >
            {differs && selected ? `Use Batch ${selected.batchNumber}` : 'Select a Later Batch'}
          </Button>
        </>
      }
    >
      <p>The batch that expires first is picked for you. Using a different one needs a reason.</p>
      {body}
    </Dialog>
  );
}
