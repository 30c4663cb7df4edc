// The notices shown while no pharmacist is on duty: the frame's line and the
// page's lock panel. The signed-in frame's duty context says when, and whether
// this user can sign on.
import { useState } from 'react';
import { Button, Icon, Popover } from '../../components/ui';
import { useDuty } from '../../components/layouts';
import './search.css';

export function DutyLine({ onSwitchUser }: { onSwitchUser?: () => void }) {
  const { show, canSignOn, signOn } = useDuty();
  // A fresh popover is a closed one.
  const [round, setRound] = useState(0);
  if (!show) return null;
  return (
    <div className="duty-line" role="status">
      <Icon name="lock" size={18} />
      <p className="duty-line-text">
        <strong>No pharmacist on duty.</strong> Prescription items and controlled drugs are locked; over-the-counter
        sales continue.
      </p>
      <Popover key={round} label="Duty Status" buttonClassName="btn btn-secondary btn-sm" align="end">
        <div className="duty-popover">
          <strong>No pharmacist on duty.</strong>
          {canSignOn ? (
            <>
              <p>Sign on to unlock prescriptions and controlled drugs at this branch.</p>
              <Button
                size="sm"
                onClick={() => {
                  setRound((r) => r + 1);
                  signOn();
                }}
              >
                Sign On as Pharmacist
              </Button>
            </>
          ) : (
            <>
              <p>A pharmacist signs on at this till: Switch user, then Sign On as Pharmacist.</p>
              {onSwitchUser && (
                <Button size="sm" variant="secondary" onClick={onSwitchUser}>
                  Switch
                </Button>
              )}
            </>
          )}
        </div>
      </Popover>
    </div>
  );
}

export function DutyLock() {
  const { show, canSignOn, signOn } = useDuty();
  if (!show) return null;
  return (
    <div className="duty-lock" role="status">
      <Icon name="lock" size={22} />
      <div>
        <strong>No pharmacist on duty</strong>
        <p>
          Prescription dispensing and controlled-drug movements are locked at this branch. Over-the-counter sales can
          continue.
        </p>
        {canSignOn && <Button onClick={signOn}>Sign On as Pharmacist</Button>}
      </div>
    </div>
  );
}
