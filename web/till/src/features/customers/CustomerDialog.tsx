// "Customer": find a patient to sell to, or sell as a walk-in.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button, Dialog, Skeleton, TextField } from '../../components/ui';
import { api } from '../../lib/api/api';
import { cartStore } from '../../lib/cart';
import { initials, noPatientText, patientLine, SEARCH_HINT, SEARCH_MIN, type PatientMatch } from './customerTexts';
import './customers.css';

interface Props {
  open: boolean;
  onClose: () => void;
  branchId: string;
}

export function CustomerDialog({ open, onClose, branchId }: Props) {
  const [text, setText] = useState('');
  const search = text.trim();
  const matches = useQuery({
    queryKey: ['patients', 'find', search],
    queryFn: async () => (await api.listPatients({ tab: 'all', search, page: 1, pageSize: 8 })).items,
    enabled: open && search.length >= SEARCH_MIN,
  });
  const choose = (patient?: PatientMatch) => {
    cartStore.set(branchId, (cart) => {
      const { patient: _gone, ...rest } = cart;
      return patient ? { ...rest, patient: { id: patient.id, name: patient.name } } : rest;
    });
    setText('');
    onClose();
  };

  let results;
  if (search.length < SEARCH_MIN) results = <p className="customer-hint">{SEARCH_HINT}</p>;
  else if (!matches.data)
    results = (
      <div className="customer-wait" aria-busy="true">
        <Skeleton height={48} />
        <Skeleton height={48} />
      </div>
    );
  else if (matches.data.length === 0) results = <p className="customer-hint">{noPatientText(search)}</p>;
  else
    results = (
      <ul className="customer-list" aria-label="Patients">
        {matches.data.map((p) => (
          <li key={p.recordId ?? p.id}>
            <button type="button" className="customer-row" onClick={() => choose(p)}>
              <span className="customer-initials" aria-hidden="true">
                {initials(p.name)}
              </span>
              <span>
                <strong>{p.name}</strong>
                <span className="customer-line">{patientLine(p)}</span>
              </span>
            </button>
          </li>
        ))}
      </ul>
    );

  return (
    <Dialog
      open={open}
      onClose={onClose}
      title="Customer"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => choose(undefined)}>Walk-in Customer</Button>
        </>
      }
    >
      <TextField
        label="Search patients"
        placeholder="Name, patient ID or phone"
        value={text}
        onValueChange={setText}
        autoComplete="off"
      />
      {results}
    </Dialog>
  );
}
