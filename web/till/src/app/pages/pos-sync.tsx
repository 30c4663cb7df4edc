// "/pos/sync": synced and pending offline sales.
import { TillStatusChip } from '../../features/search';
import { SyncClashes } from '../../features/sync';

export const Page = () => <SyncClashes tillStatus={<TillStatusChip />} />;
