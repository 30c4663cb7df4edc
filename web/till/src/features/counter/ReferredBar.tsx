// The bar under the search while a line held for a customer elsewhere can still be undone.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Button, useToast } from '../../components/ui';
import { api } from '../../lib/api/api';
import { useCart } from '../../lib/cart';
import { errorText } from '../../utils/format/counterFormat';
import { shortBranchName } from '../../utils/format/productLabels';
import type { Referred } from './counterDialogs';
import { firstTwoWords } from './counterTexts';
import { undoLeftText } from './onlineTexts';

export function ReferredBar({
  referred,
  branchId,
  onUndone,
}: {
  referred: Referred;
  branchId: string;
  onUndone: () => void;
}) {
  const toast = useToast();
  const queryClient = useQueryClient();
  const { restore } = useCart(branchId);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  const left = undoLeftText(referred.hold.undoUntil, now);
  useEffect(() => {
    if (left === null) onUndone();
  }, [left, onUndone]);
  if (left === null) return null;
  const undo = async () => {
    try {
      await api.undoCustomerHold(referred.hold.id);
      restore(referred.line);
      onUndone();
      void queryClient.invalidateQueries({ queryKey: ['customer-holds', 'sent', branchId] });
    } catch (error) {
      toast({ tone: 'danger', title: 'Undo failed', body: errorText(error) });
    }
  };
  return (
    <div className="referred-bar" role="status">
      <span>
        {firstTwoWords(referred.line.name)} held at {shortBranchName(referred.hold.atBranchName)} for the customer (
        {referred.hold.number})
      </span>
      <Button size="sm" variant="secondary" onClick={() => void undo()}>
        Undo · {left}
      </Button>
    </div>
  );
}
