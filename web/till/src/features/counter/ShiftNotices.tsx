// Whose drawer these sales go into, and a shift left open from an earlier day.
import { Alert } from '../../components/ui';
import type { TillState } from '../../lib/offline/records';
import { firstName } from '../../utils/format/counterFormat';

export function ShiftNotices({ till, userId }: { till: TillState; userId: string }) {
  const opener = till.shift?.openedBy;
  const someoneElses = !!opener && opener.id !== userId;
  return (
    <>
      {someoneElses && opener && (
        <Alert tone="info">
          Selling on {firstName(opener.name)}’s shift: these sales go into {opener.name}’s drawer.
        </Alert>
      )}
      {till.shift?.leftOpen && (
        <Alert tone="warning">
          This shift was left open from an earlier day. Close it, or take the till over, so today’s cash adds up.
        </Alert>
      )}
    </>
  );
}
