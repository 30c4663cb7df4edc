// Every page's providers, from the outside in: the query client, toasts, the
// session, then the page and its companions.
import { QueryClientProvider, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { ToastProvider } from '../components/ui';
import { installErrorReporter } from '../lib/api/errorReporter';
import { AuthProvider, useAuth } from '../lib/session';
import { StepUpDialog } from '../features/stepUp';
import { HeadOfficeKeeper, InboxReset, StaffSignOutWatcher } from './hostedWatchers';
import { OnlineSignInOffer } from './onlineSignInOffer';
import { createQueryClient } from './queryClient';

/** When the session's branch changes from one branch to another, the branch's data is fetched afresh. */
function BranchChangeReset() {
  const { session } = useAuth();
  const queryClient = useQueryClient();
  const branchId = session?.branch?.id ?? null;
  const last = useRef(branchId);
  useEffect(() => {
    const before = last.current;
    last.current = branchId;
    if (before === null || branchId === null || before === branchId) return;
    queryClient.removeQueries({ type: 'inactive' });
    void queryClient.resetQueries({ type: 'active' });
  }, [branchId, queryClient]);
  return null;
}

export function Providers({ children }: { children: ReactNode }) {
  const [queryClient] = useState(createQueryClient);
  useEffect(() => installErrorReporter(), []);
  return (
    <QueryClientProvider client={queryClient}>
      <ToastProvider>
        <AuthProvider>
          {children}
          <StepUpDialog />
          <InboxReset />
          <BranchChangeReset />
          <HeadOfficeKeeper />
          <StaffSignOutWatcher />
          <OnlineSignInOffer />
        </AuthProvider>
      </ToastProvider>
    </QueryClientProvider>
  );
}
