// "/locked": the locked till, unlocked by PIN.
export { TillLocked as Page } from '../../features/lock';
