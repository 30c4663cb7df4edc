// "Barcode not recognised": add an unknown product to the sale at a price a manager approves.
import { useState } from 'react';
import { Alert, Button, Dialog, TextField } from '../../components/ui';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import { departmentStyles } from '../../lib/cart';
import type { QuickAddAnswer } from '../../lib/records';
import { koboText } from '../../utils/format/money';
import { parseNaira } from '../../utils/format/naira';
import { PinField, StaffChoices, useTillStaff } from './ManagerApproval';
import { pinErrorText, quickAddMissing, taxHint } from './onlineTexts';
import { useSalesSettings } from './useSalesSettings';

export type QuickAdded = Omit<QuickAddAnswer, 'department'> & { department: string };

export interface QuickAddProps {
  gtin: string | null;
  online: boolean;
  branchId: string;
  userId: string;
  onClose: () => void;
  onAdded: (added: QuickAdded) => void;
}

export function QuickAddDialog(props: QuickAddProps) {
  return props.gtin ? <QuickAdd {...props} gtin={props.gtin} key={props.gtin} /> : null;
}

function QuickAdd({ gtin, online, branchId, userId, onClose, onAdded }: QuickAddProps & { gtin: string }) {
  const settings = useSalesSettings(online);
  const staff = useTillStaff(branchId, online);
  const [name, setName] = useState('');
  const [department, setDepartment] = useState<string | null>(null);
  const [price, setPrice] = useState('');
  const [managerId, setManagerId] = useState<string | null>(null);
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const styles = departmentStyles(settings.data);
  const departments = (settings.data?.departments ?? []).filter((d) => d.enabled !== false && d.key !== 'medicines');
  const managers = (staff.data ?? []).filter((m) => m.id !== userId);
  const manager = managers.find((m) => m.id === managerId) ?? null;
  const priceKobo = parseNaira(price);
  const missing = quickAddMissing({ online, name, department, price, manager, pin });
  const chosenDepartment = departments.find((d) => d.key === department);
  const label = (key: string) => (styles as Record<string, { label: string } | undefined>)[key]?.label ?? key;

  async function submit() {
    if (missing || busy || !manager || !department) return;
    setBusy(true);
    const typed = pin;
    setPin('');
    try {
      const answer = await api.quickAddProduct({
        gtin,
        name: name.trim(),
        department,
        priceKobo,
        managerId: manager.id,
        managerPin: typed,
      });
      onAdded({ ...answer, department: answer.department ?? department });
    } catch (e) {
      setError(e instanceof ApiError && e.code === 'offline' ? 'Quick add needs a connection.' : pinErrorText(e));
    } finally {
      setBusy(false);
    }
  }

  const off = !online;
  return (
    <Dialog
      open
      centered
      width={560}
      onClose={onClose}
      title="Barcode not recognised"
      footer={
        <div className="quick-add-foot">
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={missing !== null || busy} loading={busy} onClick={() => void submit()}>
            {off ? 'Connection Required' : `Add with Manager PIN${priceKobo > 0 ? ` · ${koboText(priceKobo)}` : ''}`}
          </Button>
          {online && missing && <p className="dialog-note quick-add-missing">{missing}</p>}
        </div>
      }
    >
      <p>{gtin} · scanned just now. Add it to continue the sale.</p>
      {off && (
        <Alert tone="warning">
          Quick add needs a connection. Sell it once the till is back online, or put it aside.
        </Alert>
      )}
      <TextField
        label="Product name, as on the pack"
        maxLength={120}
        placeholder="Peak Evaporated Milk 160g"
        disabled={off}
        value={name}
        onValueChange={setName}
      />
      <div className="field">
        <span className="field-label" id="quick-add-departments">
          Department
        </span>
        <div className="chips" role="radiogroup" aria-labelledby="quick-add-departments">
          {departments.map((d) => (
            <button
              key={d.key}
              type="button"
              role="radio"
              aria-checked={department === d.key}
              className="chip"
              disabled={off}
              onClick={() => setDepartment(d.key)}
            >
              {label(d.key)}
            </button>
          ))}
        </div>
        <span className="field-hint">Medicines can’t be added here. A pharmacist adds them in full.</span>
      </div>
      <TextField
        label="Price"
        inputMode="decimal"
        disabled={off}
        value={price}
        onValueChange={setPrice}
        error={price.trim() !== '' && !(priceKobo > 0) ? 'Enter a price, like 1,350' : null}
        hint={chosenDepartment ? taxHint(label(chosenDepartment.key), chosenDepartment.taxCode) : undefined}
      />
      {online && (
        <div className="field">
          <span className="field-label">Manager approving the price</span>
          <StaffChoices
            staff={managers}
            chosen={managerId}
            onChoose={setManagerId}
            label="Manager approving the price"
          />
        </div>
      )}
      {manager && <PinField name={manager.name} pin={pin} onPin={setPin} onEnter={() => void submit()} />}
      <p className="dialog-note">
        Setting a price needs a manager’s PIN. The product is added to this sale and marked{' '}
        <strong>Details to finish</strong>; the manager gets a to-do to add cost and expiry.
      </p>
      {error && <Alert tone="danger">{error}</Alert>}
    </Dialog>
  );
}
