// "Manager Approval": a manager at this till approves with their PIN; the
// signed-in user stays signed in.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Alert, Button, Dialog, LoadError, Skeleton, TextField } from '../../components/ui';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import type { TillStaffMember } from '../../lib/offline/records';
import { koboText } from '../../utils/format/money';
import {
  approvalIntro,
  isPin,
  nobodyHereText,
  pinDigits,
  pinErrorText,
  pinLabel,
  type ApprovalAction,
  type Approver,
} from './onlineTexts';

export interface Approval {
  approvalToken: string;
  approvedBy: string;
  [more: string]: unknown;
}

export interface ManagerApprovalProps {
  open: boolean;
  onClose: () => void;
  onApproved: (approval: Approval) => void;
  action: ApprovalAction;
  amountKobo: number;
  subjectId?: string;
  approverRoles?: string[];
  approvers?: Approver[];
  branchId: string;
  userId: string;
}

/** The server's approval; one without its token approves nothing and counts as a failure. */
export function approvalOf(answer: unknown, approverName: string): Approval {
  const a = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  if (typeof a.approvalToken !== 'string' || a.approvalToken === '') throw new Error('Action failed. Try again.');
  return {
    ...a,
    approvalToken: a.approvalToken,
    approvedBy: typeof a.approvedBy === 'string' ? a.approvedBy : approverName,
  };
}

export function useTillStaff(branchId: string, enabled: boolean) {
  return useQuery({
    queryKey: ['till-staff', branchId],
    queryFn: () => api.listTillStaff(branchId),
    enabled,
  });
}

export function StaffChoices({
  staff,
  chosen,
  onChoose,
  label,
}: {
  staff: readonly TillStaffMember[];
  chosen: string | null;
  onChoose: (id: string) => void;
  label: string;
}) {
  return (
    <div className="staff-choices" role="radiogroup" aria-label={label}>
      {staff.map((m) => (
        <label key={m.id} className={chosen === m.id ? 'staff-choice staff-choice-on' : 'staff-choice'}>
          <input type="radio" name={label} checked={chosen === m.id} onChange={() => onChoose(m.id)} />
          <span className="staff-initials" aria-hidden="true">
            {m.initials}
          </span>
          <span className="staff-name">
            <strong>{m.name}</strong>
            <span>{m.roleLabel}</span>
          </span>
        </label>
      ))}
    </div>
  );
}

/** "{first name}’s PIN": digits only, at most 6; Enter submits. */
export function PinField({
  name,
  pin,
  onPin,
  onEnter,
}: {
  name: string;
  pin: string;
  onPin: (pin: string) => void;
  onEnter: () => void;
}) {
  return (
    <TextField
      label={pinLabel(name)}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      value={pin}
      onValueChange={(v) => onPin(pinDigits(v))}
      onKeyDown={(e) => {
        if (e.key === 'Enter') onEnter();
      }}
    />
  );
}

export function ManagerApproval(props: ManagerApprovalProps) {
  const { open, onClose, action, amountKobo, branchId, userId } = props;
  const staff = useTillStaff(branchId, open);
  const [approverId, setApproverId] = useState<string | null>(null);
  const [pin, setPin] = useState('');
  const [code, setCode] = useState('');
  const [stepUp, setStepUp] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const approvers = (staff.data ?? []).filter((m) => m.id !== userId);
  const approver = approvers.find((m) => m.id === approverId) ?? null;
  const ready = !!approver && isPin(pin) && (!stepUp || /^\d{6}$/.test(code)) && !busy;

  const close = () => {
    setPin('');
    setCode('');
    setError(null);
    setStepUp(null);
    setApproverId(null);
    onClose();
  };

  async function approve() {
    if (!ready || !approver) return;
    setBusy(true);
    const typed = pin;
    setPin('');
    try {
      const answer: unknown = await api.requestApproval({
        action,
        amountKobo,
        subjectId: props.subjectId,
        approverId: approver.id,
        pin: typed,
        ...(stepUp ? { code } : {}),
      });
      const approval = approvalOf(answer, approver.name);
      setError(null);
      props.onApproved(approval);
      close();
    } catch (e) {
      if (e instanceof ApiError && e.code === 'step_up_required') {
        setStepUp(e.message);
        setError(null);
      } else setError(pinErrorText(e));
    } finally {
      setBusy(false);
    }
  }

  const warning = nobodyHereText(action, props.approverRoles, props.approvers);
  return (
    <Dialog
      open={open}
      onClose={close}
      title="Manager Approval"
      footer={
        <>
          <Button variant="secondary" onClick={close}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!ready} loading={busy} onClick={() => void approve()}>
            Approve {koboText(amountKobo)}
          </Button>
        </>
      }
    >
      <p>{approvalIntro(action, amountKobo, props.approverRoles)}</p>
      {warning && <Alert tone="warning">{warning}</Alert>}
      {staff.isError ? (
        <LoadError error={staff.error} onRetry={() => void staff.refetch()} />
      ) : !staff.data ? (
        <Skeleton height={56} />
      ) : (
        <StaffChoices staff={approvers} chosen={approverId} onChoose={setApproverId} label="Approver" />
      )}
      {approver && <PinField name={approver.name} pin={pin} onPin={setPin} onEnter={() => void approve()} />}
      {stepUp && (
        <>
          <Alert tone="info">{stepUp}</Alert>
          <TextField
            label="Authenticator app code"
            inputMode="numeric"
            autoComplete="one-time-code"
            value={code}
            onValueChange={(v) => setCode(v.replace(/\D/g, '').slice(0, 6))}
          />
        </>
      )}
      {error && <Alert tone="danger">{error}</Alert>}
    </Dialog>
  );
}
