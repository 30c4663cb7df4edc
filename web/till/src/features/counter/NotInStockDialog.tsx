// The not-in-stock dialog: other branches that have the product, the pharmacy
// network, and a referral that holds it for the customer at another branch.
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Alert, Button, Dialog, Skeleton } from '../../components/ui';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import { PHARMACIST_ROLES, type CartLine } from '../../lib/cart';
import { errorText } from '../../utils/format/counterFormat';
import { shortBranchName } from '../../utils/format/productLabels';
import { firstTwoWords } from './counterTexts';
import { branchDetail, branchTitle, networkLine, type OtherBranch } from './onlineTexts';
import { ReferralDialog, type AgainFrom, type CustomerHold } from './ReferralDialog';

export interface NotInStockProps {
  line: CartLine | null;
  role: string;
  patientId?: string;
  againFrom: AgainFrom | null;
  onClose: () => void;
  /** takes the line off the sale, then goes to the hosted page */
  onLeave: (line: CartLine, address: string | null) => void;
  onQueued: (line: CartLine, pharmacist: string | undefined) => void;
  onHeld: (line: CartLine, hold: CustomerHold) => void;
}

export function NotInStockDialog(props: NotInStockProps) {
  return props.line ? <NotInStock {...props} line={props.line} key={props.line.key} /> : null;
}

const lagosClock = () =>
  new Intl.DateTimeFormat('en-GB', {
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
    timeZone: 'Africa/Lagos',
  }).format(new Date());

function NotInStock({
  line,
  role,
  patientId,
  againFrom,
  onClose,
  onLeave,
  onQueued,
  onHeld,
}: NotInStockProps & { line: CartLine }) {
  const controlled = line.schedule === 'cd';
  const where = useQuery({
    queryKey: ['where-else', line.productId, line.qty],
    queryFn: () => api.getWhereElse(line.productId, line.qty),
    enabled: !controlled,
    retry: false,
  });
  const [referTo, setReferTo] = useState<OtherBranch | null>(null);
  const pharmacist = (PHARMACIST_ROLES as readonly string[]).includes(role);
  const rx = line.schedule === 'pom';
  const findAddress =
    `/network/find?product=${encodeURIComponent(line.productId)}&qty=${line.qty}&source=sale_line` +
    (patientId ? `&patient=${encodeURIComponent(patientId)}` : '');
  const find = useMutation({
    mutationFn: () =>
      api.findFromSale({ productId: line.productId, qty: line.qty, ...(patientId ? { patient: patientId } : {}) }),
    onSuccess: (answer) => {
      if (answer.outcome === 'queued')
        onQueued(line, typeof answer.pharmacist === 'string' ? answer.pharmacist : undefined);
      else onLeave(line, findAddress);
    },
  });

  if (controlled) {
    return (
      <Dialog
        open
        onClose={onClose}
        title={`${line.name} cannot be referred through the network`}
        footer={<Button onClick={onClose}>Close</Button>}
      >
        <p>
          Controlled drugs never go through the network. The patient needs a prescription dispensed here with a witness.
        </p>
      </Dialog>
    );
  }

  if (referTo) {
    return (
      <ReferralDialog
        line={line}
        branch={referTo}
        againFrom={againFrom}
        onBack={() => setReferTo(null)}
        onHeld={(hold) => onHeld(line, hold)}
      />
    );
  }

  const answer = where.data;
  const network = answer ? networkLine(answer.network) : null;
  const branches = answer?.otherBranches ? answer.branches : [];
  const referable = branches.find((b) => b.sendThere === 'ok');
  const tooSoon = branches.some((b) => b.sendThere === 'too_soon');
  let body;
  if (where.isPending) body = <Skeleton height={120} />;
  else if (where.error instanceof ApiError && where.error.code === 'offline')
    body = <p className="no-connection">No connection: other branches and the network show when back online.</p>;
  else if (where.isError) body = <Alert tone="danger">{errorText(where.error)}</Alert>;
  else if (answer && network)
    body = (
      <section aria-label="Availability">
        <h3 className="section-title">Availability</h3>
        {branches.length > 0 ? (
          <>
            {branches.map((b) => (
              <div key={b.branchId} className="branch-card">
                <div>
                  <strong>{branchTitle(b)}</strong>
                  <div className="branch-card-detail">{branchDetail(b)}</div>
                </div>
                <div className="branch-card-actions">
                  {b.phone && b.openNow && (
                    <a className="btn btn-secondary btn-sm" href={`tel:${b.phone}`}>
                      Call
                    </a>
                  )}
                  <Button
                    size="sm"
                    variant="secondary"
                    onClick={() =>
                      onLeave(
                        line,
                        `/transfers/new?product=${encodeURIComponent(line.productId)}&qty=${line.qty}&from=${encodeURIComponent(b.branchId)}&back=pos`,
                      )
                    }
                  >
                    Request Transfer
                  </Button>
                  {b.sendThere === 'ok' ? (
                    <Button size="sm" onClick={() => setReferTo(b)}>
                      Refer to Branch
                    </Button>
                  ) : b.sendThere === 'too_soon' ? (
                    <span className="dialog-note">Closes at {b.openUntil ?? 'soon'}, too soon</span>
                  ) : null}
                </div>
              </div>
            ))}
            {referable ? (
              <p className="dialog-note">
                <strong>Refer to Branch:</strong> {shortBranchName(referable.name)} holds it for the customer until
                closing today. <strong>Request Transfer:</strong> the stock comes here; the customer collects it later.
              </p>
            ) : (
              <p className="dialog-note">A transfer comes here; the customer collects it at this till later.</p>
            )}
          </>
        ) : (
          <p>None at your other branches</p>
        )}
        <p className="network-line">{network.text}</p>
      </section>
    );

  const searchable = !!network?.searchable;
  return (
    <Dialog
      open
      width={620}
      onClose={onClose}
      title={`${firstTwoWords(line.name)} not in stock here`}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button
            disabled={!searchable}
            loading={find.isPending}
            onClick={() => (rx && pharmacist ? onLeave(line, findAddress) : find.mutate())}
          >
            {rx && !pharmacist ? 'Send to Pharmacist' : 'Find in Network'}
          </Button>
        </>
      }
    >
      {rx && (
        <Alert tone="warning">
          Prescription only.{' '}
          {pharmacist
            ? 'Add the customer’s prescription in Find in Network, then refer it from there.'
            : 'A pharmacist checks the prescription first. It goes to the pharmacist on duty’s queue.'}
        </Alert>
      )}
      {body}
      {find.isError && <Alert tone="danger">{errorText(find.error)}</Alert>}
      <p className="dialog-note">
        Cancel keeps it on the sale as out of stock, not in the total.
        {tooSoon ? ` It is ${lagosClock()}. “Too soon”: less than 45 min before closing.` : ''}
      </p>
    </Dialog>
  );
}
