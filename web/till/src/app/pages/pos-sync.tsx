// "/pos/sync": synced and pending offline sales.
import { TillStatusChip } from '../../features/cart';
import { SyncClashes } from '../../features/sync';

export const Page = () => <SyncClashes tillStatus={<TillStatusChip />} />;
