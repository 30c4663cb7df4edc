// The card of offline sales that have synced, newest first.
import { EmptyState, Pill, Skeleton } from '../../components/ui';
import type { QueuedSale } from '../../lib/offline/queueRecords';
import { koboText } from '../../utils/format/money';
import { clockTime } from '../../utils/format/timeText';
import { itemsOf, saleOutcome } from './syncTexts';

export function SyncedSales({ sales }: { sales: QueuedSale[] | null }) {
  return (
    <section className="card sync-card" aria-labelledby="synced-title">
      <h2 id="synced-title" className="sync-card-title">
        Offline Sales Synced
      </h2>
      {sales === null ? (
        <div className="sync-wait" aria-busy="true">
          <Skeleton height={20} />
          <Skeleton height={20} />
          <Skeleton height={20} />
        </div>
      ) : sales.length === 0 ? (
        <EmptyState
          icon="inbox"
          title="No offline sale yet."
          body="Sales made without a connection appear here once they sync."
        />
      ) : (
        <>
          <table className="sync-table">
            <thead>
              <tr>
                <th scope="col">Sale</th>
                <th scope="col">Time</th>
                <th scope="col" className="num">
                  Items
                </th>
                <th scope="col" className="num">
                  Total
                </th>
                <th scope="col">Status</th>
              </tr>
            </thead>
            <tbody>
              {sales.map((sale) => {
                const outcome = saleOutcome(sale.result!);
                const receipt = sale.result?.receiptNumber;
                return (
                  <tr key={sale.clientOpId}>
                    <td>
                      <strong>{receipt || sale.offlineNumber}</strong>
                      {receipt && <span className="sync-sub-line">{sale.offlineNumber}</span>}
                    </td>
                    <td>{clockTime(sale.clientAt)}</td>
                    <td className="num">{itemsOf(sale)}</td>
                    <td className="num">{koboText(sale.summary.totalKobo)}</td>
                    <td>
                      <Pill tone={outcome.tone}>{outcome.text}</Pill>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <p className="sync-note">
            Offline sales are numbered on this tablet and never lost. Card payments taken offline are confirmed with the
            bank when the connection returns.
          </p>
        </>
      )}
    </section>
  );
}
