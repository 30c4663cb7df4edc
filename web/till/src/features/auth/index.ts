// The sign-in pages: online by password, offline by PIN.
export { SignIn } from './SignIn';
export { OfflineSignIn } from './OfflineSignIn';
