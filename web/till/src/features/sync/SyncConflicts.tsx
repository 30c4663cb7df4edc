// The card of open sync conflicts, each with its two outcomes and "Resolve".
import { useMutation, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { Button, EmptyState, KeyValueList, LoadError, Skeleton, useToast } from '../../components/ui';
import { api, type SyncClash } from '../../lib/api/api';
import type { QueuedSale } from '../../lib/offline/queueRecords';
import { errorText } from '../../utils/format/counterFormat';
import { clockTime } from '../../utils/format/timeText';
import { itemsOf, outcomeChoices, RESOLVED_BODY, type Resolution } from './syncTexts';

export const CLASHES_KEY = ['clashes'] as const;
export const OPEN_CLASHES_KEY = ['clashes', 'open'] as const;

interface CardProps {
  clash: SyncClash;
  sales: QueuedSale[];
  permissions: readonly string[];
  choice: Resolution | undefined;
  onChoose: (resolution: Resolution) => void;
}

function ClashBlock({ clash, sales, permissions, choice, onChoose }: CardProps) {
  const queryClient = useQueryClient();
  const notify = useToast();
  const resolve = useMutation({
    mutationFn: (resolution: Resolution) => api.resolveClash(clash.id, resolution),
    onSuccess: (_answer, resolution) => {
      void queryClient.invalidateQueries({ queryKey: CLASHES_KEY });
      notify({ tone: 'success', title: 'Conflict resolved', body: RESOLVED_BODY[resolution] });
    },
    onError: (error) => notify({ tone: 'danger', title: 'Conflict not resolved', body: errorText(error) }),
  });
  const mine = sales.filter((s) => s.result?.saleId !== undefined && clash.saleIds.includes(s.result.saleId));
  const group = `outcome-${clash.id}`;
  return (
    <article className="clash" aria-labelledby={`${group}-title`}>
      <h3 id={`${group}-title`} className="clash-title">
        {clash.productName}
      </h3>
      <KeyValueList
        items={[
          ['Stock before the outage', clash.stockBefore],
          ...mine.map((s) => [`Sold on this till (${s.offlineNumber}, ${clockTime(s.clientAt)})`, itemsOf(s)] as const),
          ['Sales involved', clash.saleIds.length],
          ['Stock now', <span className="clash-now">{clash.stockAfter}</span>],
        ]}
      />
      <div className="clash-outcome" role="radiogroup" aria-label={`Outcome for ${clash.productName}`}>
        <span className="clash-outcome-label" aria-hidden="true">
          Outcome
        </span>
        {outcomeChoices(permissions).map((option) => (
          <label key={option.resolution} className={option.disabled ? 'clash-choice clash-choice-off' : 'clash-choice'}>
            <input
              type="radio"
              name={group}
              value={option.resolution}
              checked={choice === option.resolution}
              disabled={option.disabled}
              onChange={() => onChoose(option.resolution)}
            />
            <span>
              <strong>{option.label}</strong>
              <span className="clash-choice-note">{option.note}</span>
            </span>
          </label>
        ))}
      </div>
      <Button
        disabled={choice === undefined}
        loading={resolve.isPending}
        onClick={() => choice && resolve.mutate(choice)}
      >
        Resolve
      </Button>
    </article>
  );
}

interface Props {
  online: boolean;
  clashes: UseQueryResult<SyncClash[]>;
  sales: QueuedSale[];
  permissions: readonly string[];
  choices: Record<string, Resolution>;
  onChoose: (id: string, resolution: Resolution) => void;
}

export function SyncConflicts({ online, clashes, sales, permissions, choices, onChoose }: Props) {
  let body;
  if (!online) body = <p className="sync-offline-note">Sync conflicts show once the till is back online.</p>;
  else if (clashes.isPending)
    body = (
      <div className="sync-wait" aria-busy="true">
        <Skeleton height={20} />
        <Skeleton height={20} />
      </div>
    );
  else if (clashes.isError) body = <LoadError error={clashes.error} onRetry={() => void clashes.refetch()} />;
  else if (clashes.data.length === 0)
    body = <EmptyState icon="check" title="No sync conflicts." body="Every synced sale found the stock it needed." />;
  else
    body = clashes.data.map((clash) => (
      <ClashBlock
        key={clash.id}
        clash={clash}
        sales={sales}
        permissions={permissions}
        choice={choices[clash.id]}
        onChoose={(resolution) => onChoose(clash.id, resolution)}
      />
    ));
  return (
    <section className="card sync-card" aria-labelledby="conflicts-title">
      <h2 id="conflicts-title" className="sync-card-title">
        Sync Conflicts
      </h2>
      {body}
      <p className="sync-note">The branch manager sees every resolved sync conflict in the end-of-day summary.</p>
    </section>
  );
}
