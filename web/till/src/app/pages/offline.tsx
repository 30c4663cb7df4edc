// "/offline": the notice for a page the till does not carry.
export { OfflineNotice as Page } from '../OfflineNotice';
