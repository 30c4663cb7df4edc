// Which page each route shows: one line per route; the route modules join features.
import type { ReactNode } from 'react';
import type { LoaderFunction } from 'react-router';
import { OfflineSignIn } from '../features/auth/OfflineSignIn';
import { SignIn } from '../features/auth/SignIn';
import { TillStatusChip } from '../features/cart';
import { TillLocked } from '../features/lock/TillLocked';
import { SyncClashes } from '../features/sync';
import { OfflineNotice } from './OfflineNotice';
import { PagePlaceholder } from './PagePlaceholder';
import { PosPage } from './PosPage';
import { OfflineReceiptPage, offlineReceiptLoader, PayPage } from './routes/paymentPages';

export const pageElements: Readonly<Record<string, ReactNode>> = {
  '/sign-in': <SignIn />,
  '/sign-in/offline': <OfflineSignIn />,
  '/sign-in/verify': <PagePlaceholder title="Enter Your Code" />,
  '/locked': <TillLocked />,
  '/pos': <PosPage />,
  '/pos/pay': <PayPage />,
  '/pos/offline-receipt': <OfflineReceiptPage />,
  '/pos/sync': <SyncClashes tillStatus={<TillStatusChip />} />,
  '/offline': <OfflineNotice />,
  '/dashboard': <PagePlaceholder title="Dashboard" />,
  '/patients': <PagePlaceholder title="Patients" />,
  '/branch': <PagePlaceholder title="Choose Branch" />,
};

/** What a page reads before its first rendering; it shows the waiting block meanwhile. */
export const pageLoaders: Readonly<Partial<Record<string, LoaderFunction>>> = {
  '/pos/offline-receipt': offlineReceiptLoader,
};
