// "/sign-in/verify": the hosted two-step code.
import { PagePlaceholder } from '../PagePlaceholder';

export const Page = () => <PagePlaceholder title="Enter Your Code" />;
