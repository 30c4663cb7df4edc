// The exported pages of the till: each is written as "<path>/index.html".
export interface PageRoute {
  path: string;
  title: string;
  /** Shown only to a signed-in, unlocked session, inside the signed-in frame. */
  guarded: boolean;
}

/** The module under src/app/pages/ that shows a route: "/pos/pay" is shown by "pos-pay". */
export const pageModuleName = (path: string): string => path.slice(1).replace(/\//g, '-');

const SUFFIX = ' · Quillon Pharmacy';

export const pageRoutes: readonly PageRoute[] = [
  { path: '/sign-in', title: 'Sign In', guarded: false },
  { path: '/sign-in/offline', title: 'Sign In Offline', guarded: false },
  { path: '/sign-in/verify', title: 'Enter Your Code', guarded: false },
  { path: '/locked', title: 'Till Locked', guarded: false },
  { path: '/pos', title: 'Point of Sale', guarded: true },
  { path: '/pos/pay', title: 'Take Payment', guarded: true },
  { path: '/pos/offline-receipt', title: 'Receipt', guarded: true },
  { path: '/pos/sync', title: 'Offline Sync', guarded: true },
  { path: '/offline', title: 'Offline', guarded: false },
  { path: '/dashboard', title: 'Dashboard', guarded: true },
  { path: '/patients', title: 'Patients', guarded: true },
  { path: '/branch', title: 'Choose Branch', guarded: false },
].map((r) => ({ ...r, title: r.title + SUFFIX }));
