// "/sign-in": no connection, so it leads to the offline sign-in.
export { SignIn as Page } from '../../features/auth';
