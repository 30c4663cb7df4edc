// The sync page ("/pos/sync"): the offline sales that synced and, while
// online, the conflicts the server found, with the choices that resolve them.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState, type ReactNode } from 'react';
import { Alert, Button } from '../../components/ui';
import { api } from '../../lib/api/api';
import { offlineQueue, useSyncStatus } from '../../lib/offline/offlineQueue';
import type { QueuedSale } from '../../lib/offline/queueRecords';
import { SyncConflicts, OPEN_CLASHES_KEY } from './SyncConflicts';
import { SyncedSales } from './SyncedSales';
import { conflictsText, headSubtitle, syncedSales, type Resolution } from './syncTexts';
import { useOnline } from '../../lib/online';
import { useAuth } from '../../lib/session';
import './sync.css';

const NONE: readonly string[] = [];

/** `tillStatus`: the till status chip shown beside the head. */
export function SyncClashes({ tillStatus }: { tillStatus?: ReactNode }) {
  const online = useOnline();
  const permissions = useAuth().session?.permissions ?? NONE;
  const status = useSyncStatus();
  const [sales, setSales] = useState<QueuedSale[] | null>(null);
  const [choices, setChoices] = useState<Record<string, Resolution>>({});
  const lastRun = status.last;

  useEffect(() => {
    let live = true;
    offlineQueue.all().then(
      (all) => live && setSales(syncedSales(all)),
      () => live && setSales([]),
    );
    return () => {
      live = false;
    };
  }, [lastRun]);

  const clashes = useQuery({
    queryKey: OPEN_CLASHES_KEY,
    queryFn: () => api.listSyncClashes('open'),
    enabled: online,
  });
  const open = online ? (clashes.data?.length ?? 0) : 0;

  return (
    <div className="sync-page">
      <header className="sync-head">
        <div>
          <h1 className="sync-title">Point of Sale</h1>
          <p className="sync-subtitle">{headSubtitle(online, status)}</p>
        </div>
        <div className="sync-head-side">
          {tillStatus}
          {online && status.pending > 0 && (
            <Button icon="refresh" loading={status.syncing} onClick={() => void offlineQueue.sync()}>
              Sync Now
            </Button>
          )}
          <a className="btn btn-secondary btn-md" href="/pos">
            Back to Sale
          </a>
        </div>
      </header>
      {open > 0 && (
        <Alert tone="warning">
          <strong>{conflictsText(open)}: decision required.</strong> While this till was offline, the last unit of a
          product was also sold elsewhere. Both sales are kept. Decide what happens to the stock.
        </Alert>
      )}
      <div className="sync-grid">
        <SyncedSales sales={sales} />
        <SyncConflicts
          online={online}
          clashes={clashes}
          sales={sales ?? []}
          permissions={permissions}
          choices={choices}
          onChoose={(id, resolution) => setChoices((c) => ({ ...c, [id]: resolution }))}
        />
      </div>
    </div>
  );
}
