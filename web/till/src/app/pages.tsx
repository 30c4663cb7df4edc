// Which page each route shows: one line per route; the route modules join features.
import type { ReactNode } from 'react';
import { TillStatusChip } from '../features/cart';
import { SyncClashes } from '../features/sync';
import { OfflineNotice } from './OfflineNotice';
import { PagePlaceholder } from './PagePlaceholder';

export const pageElements: Readonly<Record<string, ReactNode>> = {
  '/sign-in': <PagePlaceholder title="Sign In" />,
  '/sign-in/offline': <PagePlaceholder title="Sign In Offline" />,
  '/sign-in/verify': <PagePlaceholder title="Enter Your Code" />,
  '/locked': <PagePlaceholder title="Till Locked" />,
  '/pos': <PagePlaceholder title="Point of Sale" />,
  '/pos/pay': <PagePlaceholder title="Take Payment" />,
  '/pos/offline-receipt': <PagePlaceholder title="Receipt" />,
  '/pos/sync': <SyncClashes tillStatus={<TillStatusChip />} />,
  '/offline': <OfflineNotice />,
  '/dashboard': <PagePlaceholder title="Dashboard" />,
  '/patients': <PagePlaceholder title="Patients" />,
  '/branch': <PagePlaceholder title="Choose Branch" />,
};
