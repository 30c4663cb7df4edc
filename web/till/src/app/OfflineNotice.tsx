// The notice for a page the till does not carry offline.
import { EmptyState } from '../components/ui';

export function OfflineNotice() {
  return (
    <main className="offline-notice">
      <div className="card offline-notice-card">
        <EmptyState
          icon="wifiOff"
          heading="h1"
          title="Page not available offline"
          body="Available once the connection is back. Sales and dispensing keep working offline and sync later."
          action={
            <a className="btn btn-primary btn-md" href="/dashboard">
              Go to Dashboard
            </a>
          }
        />
      </div>
    </main>
  );
}
