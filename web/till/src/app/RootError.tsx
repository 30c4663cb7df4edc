// The page-error screen, and the boundary that shows it for a rendering error.
import { Component, useEffect, type ReactNode } from 'react';
import { Button } from '../components/ui';
import { reportClientError } from '../lib/api/errorReporter';

export function RootError({ error, reset }: { error: unknown; reset: () => void }) {
  useEffect(() => reportClientError('render', error), [error]);
  return (
    <main className="root-error">
      <div className="card root-error-card" role="alert">
        <h1>Page error</h1>
        <p>Error reported. If it repeats, report it to your manager.</p>
        <div className="root-error-actions">
          <Button onClick={reset} icon="refresh">
            Try Again
          </Button>
          <a className="btn btn-secondary btn-md" href="/dashboard">
            Go to Dashboard
          </a>
        </div>
      </div>
    </main>
  );
}

export class RootErrorBoundary extends Component<{ children: ReactNode }, { error: unknown; failed: boolean }> {
  state = { error: null as unknown, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  render() {
    if (this.state.failed) {
      return <RootError error={this.state.error} reset={() => this.setState({ error: null, failed: false })} />;
    }
    return this.props.children;
  }
}
