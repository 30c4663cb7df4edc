// The exported pages of the till: each is written as "<path>/index.html".
export interface PageRoute {
  path: string;
  title: string;
}

const SUFFIX = ' · Quillon Pharmacy';

export const pageRoutes: readonly PageRoute[] = [
  { path: '/sign-in', title: 'Sign In' },
  { path: '/sign-in/offline', title: 'Sign In Offline' },
  { path: '/sign-in/verify', title: 'Enter Your Code' },
  { path: '/locked', title: 'Till Locked' },
  { path: '/pos', title: 'Point of Sale' },
  { path: '/pos/pay', title: 'Take Payment' },
  { path: '/pos/offline-receipt', title: 'Receipt' },
  { path: '/pos/sync', title: 'Offline Sync' },
  { path: '/offline', title: 'Offline' },
  { path: '/dashboard', title: 'Dashboard' },
  { path: '/patients', title: 'Patients' },
  { path: '/branch', title: 'Choose Branch' },
].map((r) => ({ path: r.path, title: r.title + SUFFIX }));
