// The business's sales settings (departments with their colours, labels and
// tax codes); they come only from the server, so offline the departments keep
// their default colours and labels.
import { useQuery } from '@tanstack/react-query';
import { api } from '../../lib/api/api';
import type { DepartmentSetting } from '../../lib/cart';

export interface SalesSettings {
  departments?: (DepartmentSetting & { enabled?: boolean; taxCode?: string | null })[];
}

export const useSalesSettings = (online: boolean) =>
  useQuery({
    queryKey: ['sales-settings'],
    queryFn: async () => (await api.getSalesSettings()) as SalesSettings,
    enabled: online,
  });
