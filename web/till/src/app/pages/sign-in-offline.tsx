// "/sign-in/offline": the PIN sign-in.
export { OfflineSignIn as Page } from '../../features/auth';
