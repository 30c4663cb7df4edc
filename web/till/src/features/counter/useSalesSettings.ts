// The business's sales settings (departments with their colours, labels and
// tax codes); they come only from the server, so offline the departments keep
// their default colours and labels.
import { useQuery } from '@tanstack/react-query';
import { api } from '../../lib/api/api';

export type { SalesSettings } from '../../lib/records';

export const useSalesSettings = (online: boolean) =>
  useQuery({
    queryKey: ['sales-settings'],
    queryFn: () => api.getSalesSettings(),
    enabled: online,
  });
