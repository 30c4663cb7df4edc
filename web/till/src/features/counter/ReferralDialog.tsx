// "Refer customer to …": hold the product for the customer at another branch.
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { Alert, Button, Dialog, TextField, useToast } from '../../components/ui';
import { api } from '../../lib/api/api';
import type { CartLine } from '../../lib/cart';
import type { CustomerHold } from '../../lib/records';
import { errorText } from '../../utils/format/counterFormat';
import { shortBranchName } from '../../utils/format/productLabels';
import { firstTwoWords } from './counterTexts';
import { phoneText, referralMax, untilText, type OtherBranch } from './onlineTexts';

export interface AgainFrom {
  holdId: string;
  last4: string;
  number: string;
}

export type { CustomerHold };

const lagosTime = (instant: string) =>
  new Intl.DateTimeFormat('en-GB', {
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
    timeZone: 'Africa/Lagos',
  }).format(new Date(instant));

export interface ReferralProps {
  line: CartLine;
  branch: OtherBranch;
  againFrom: AgainFrom | null;
  onBack: () => void;
  onHeld: (hold: CustomerHold) => void;
}

export function ReferralDialog({ line, branch, againFrom, onBack, onHeld }: ReferralProps) {
  const toast = useToast();
  const short = shortBranchName(branch.name);
  const max = referralMax(branch.bucket);
  const [packs, setPacks] = useState(Math.min(Math.max(line.qty, 1), max));
  const [phone, setPhone] = useState('');
  const [copied, setCopied] = useState(false);
  // One key for every try of this referral, so a resend is never a second hold.
  const [key] = useState(() => globalThis.crypto.randomUUID());
  const hold = useMutation({
    mutationFn: async () => {
      const typed = phone.trim();
      const request = {
        productId: line.productId,
        packId: line.packId,
        packs,
        atBranchId: branch.branchId,
        ...(typed ? { phone: typed } : againFrom?.last4 ? { phoneFromHoldId: againFrom.holdId } : {}),
      };
      return api.createCustomerHold(request, key);
    },
  });
  const done = hold.data;

  if (done) {
    const name = firstTwoWords(line.name);
    const at = shortBranchName(done.atBranchName);
    return (
      <Dialog
        open
        onClose={() => onHeld(done)}
        title="Done"
        footer={
          <>
            <Button variant="secondary" onClick={() => globalThis.print()}>
              Print Directions
            </Button>
            <Button onClick={() => onHeld(done)}>Done</Button>
          </>
        }
      >
        <p>
          <strong>
            Held at {at} until {lagosTime(done.heldUntil)} for the customer
            {done.phoneLast4 ? ` ending ${done.phoneLast4}` : ''}.
          </strong>
        </p>
        <p>
          Ref {done.number} · {done.packs} × {name} · removed from this sale
        </p>
        {done.textSent ? (
          <p>Text sent with the address and the reference.</p>
        ) : (
          <p>
            No phone: give the customer the address. {done.atBranchName}
            {done.atAddress ? `, ${done.atAddress}` : ''}
          </p>
        )}
        <div className="referral-slip">
          <strong>Go to {done.atBranchName}</strong>
          {done.atAddress && <div>{done.atAddress}</div>}
          {done.atPhone && <div>{phoneText(done.atPhone)}</div>}
          <div>Open until {lagosTime(done.heldUntil)} today</div>
          <div className="referral-ref">Ref {done.number}</div>
          <div>Show this at the counter.</div>
          <div>{done.fromBranchName}</div>
        </div>
      </Dialog>
    );
  }

  const place = [
    branch.name,
    branch.address,
    branch.openUntil && `open until ${untilText(branch.openUntil)}`,
    branch.phone && phoneText(branch.phone),
  ]
    .filter(Boolean)
    .join(' · ');
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(`${branch.name}, ${branch.address ?? ''}`);
      setCopied(true);
    } catch {
      toast({ tone: 'danger', title: 'Address not copied', body: 'read it to the customer instead' });
    }
  };
  return (
    <Dialog
      open
      onClose={onBack}
      title={`Refer customer to ${short}?`}
      footer={
        <>
          <Button variant="secondary" onClick={onBack}>
            Back
          </Button>
          <Button loading={hold.isPending} onClick={() => hold.mutate()}>
            Hold it at {short}
          </Button>
        </>
      }
    >
      <div className="referral-qty">
        <span className="stepper" role="group" aria-label="Packs to hold">
          <button type="button" aria-label="One pack less" disabled={packs <= 1} onClick={() => setPacks(packs - 1)}>
            −
          </button>
          <output aria-label="Packs">{packs}</output>
          <button type="button" aria-label="One pack more" disabled={packs >= max} onClick={() => setPacks(packs + 1)}>
            +
          </button>
        </span>
        <span>
          {branch.name} has {branch.bucketLabel}
        </span>
      </div>
      <TextField
        label="Customer’s phone (optional)"
        type="tel"
        inputMode="tel"
        value={phone}
        onValueChange={setPhone}
        hint={
          againFrom?.last4 && phone.trim() === ''
            ? `Same phone as before: ••• ${againFrom.last4} (from ${againFrom.number}). Enter another to change it.`
            : 'To text the customer the address'
        }
      />
      <p className="branch-place">
        {place}{' '}
        <Button size="sm" variant="ghost" onClick={() => void copy()}>
          {copied ? 'Copied' : 'Copy Address'}
        </Button>
      </p>
      {line.schedule === 'pom' && (
        <Alert tone="warning">
          Prescription only. {short}’s pharmacist checks the prescription when the customer arrives. The customer takes
          it with them.
        </Alert>
      )}
      {hold.isError && <Alert tone="danger">{errorText(hold.error)}</Alert>}
    </Dialog>
  );
}
