// Which page each route shows: one line per route; the route modules join features.
import type { ReactNode } from 'react';
import { OfflineNotice } from './OfflineNotice';
import { PagePlaceholder } from './PagePlaceholder';
import { OfflineReceiptPage, PayPage } from './routes/paymentPages';

export const pageElements: Readonly<Record<string, ReactNode>> = {
  '/sign-in': <PagePlaceholder title="Sign In" />,
  '/sign-in/offline': <PagePlaceholder title="Sign In Offline" />,
  '/sign-in/verify': <PagePlaceholder title="Enter Your Code" />,
  '/locked': <PagePlaceholder title="Till Locked" />,
  '/pos': <PagePlaceholder title="Point of Sale" />,
  '/pos/pay': <PayPage />,
  '/pos/offline-receipt': <OfflineReceiptPage />,
  '/pos/sync': <PagePlaceholder title="Offline Sync" />,
  '/offline': <OfflineNotice />,
  '/dashboard': <PagePlaceholder title="Dashboard" />,
  '/patients': <PagePlaceholder title="Patients" />,
  '/branch': <PagePlaceholder title="Choose Branch" />,
};
