// "/dashboard": hosted only.
import { PagePlaceholder } from '../PagePlaceholder';

export const Page = () => <PagePlaceholder title="Dashboard" />;
