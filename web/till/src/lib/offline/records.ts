// Records the till keeps for offline work, as the server sends them.
import type { StockBatch } from '../records/values';

export type { StockBatch };

export interface PackPrice {
  priceKobo: number;
}
export interface Pack {
  id: string;
  gtin?: string | null;
  units: number;
  name: string;
  canSell: boolean;
  price: PackPrice;
}
export interface PriceListProduct {
  id: string;
  genericName: string;
  strength: string;
  brand?: string | null;
  status: string;
  schedule: 'otc' | 'pom' | 'cd';
  form: string;
  department: string;
  packs: Pack[];
  stock: StockBatch[];
  [more: string]: unknown;
}
export interface PriceList {
  asOf: string;
  products: PriceListProduct[];
}
export interface TillStaffMember {
  id: string;
  name: string;
  initials: string;
  roleLabel: string;
  lastActiveAt: string | null;
}
export interface TillState {
  till: { name: string };
  shift: {
    openedBy: { id: string; name: string };
    openedAt: string;
    floatCountedKobo: number;
    leftOpen: boolean;
  } | null;
  floatKobo: number;
  sharedTills: boolean;
}
export interface CredentialClaims {
  sub: string;
  dev: string;
  pin: string;
  licenceValidTo?: string;
  [more: string]: unknown;
}
export interface OfflineCredential {
  credential: string;
  expiresAt: string;
  claims: CredentialClaims;
}
export interface Session {
  user: {
    id: string;
    name: string;
    initials: string;
    role: string;
    roleLabel: string;
    branchIds: string[];
    needsTwoStep: boolean;
  };
  branch: { id: string; name: string; live: boolean; kind: string; pharmacistOnDuty: boolean } | null;
  permissions: string[];
  onDuty: boolean;
  /** an absent limit is no limit */
  limits: { discountPct?: number; discountKobo?: number };
  needsStepUp: boolean;
  platform?: unknown;
  viewingOnly?: boolean;
  surface?: string;
  endsAt?: string;
  [more: string]: unknown;
}
