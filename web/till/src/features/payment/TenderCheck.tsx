// The second look at cash handed over far beyond the amount: a scanned code or
// a digit too many would otherwise be recorded, with its change, as the cash.
import { Button, Dialog } from '../../components/ui';
import { payText } from '../../utils/format/money';
import type { FarTender } from './paymentModel';

export function TenderCheck({
  far,
  onCorrect,
  onConfirm,
}: {
  far: FarTender | null;
  onCorrect: () => void;
  onConfirm: () => void;
}) {
  if (!far) return null;
  const change = payText(far.tenderedKobo - far.amountKobo);
  return (
    <Dialog
      open
      width={580}
      onClose={onCorrect}
      title="Check the cash handed over"
      footer={
        <>
          <Button variant="secondary" onClick={onCorrect}>
            Correct the Amount
          </Button>
          <Button onClick={onConfirm}>Yes, Give {change} Change</Button>
        </>
      }
    >
      <p>
        {payText(far.tenderedKobo)} handed over for {payText(far.amountKobo)} leaves {change} in change. A scanned code
        or an extra digit looks like this.
      </p>
    </Dialog>
  );
}
