// The cached records now live with their schemas in lib/records.
export type {
  CredentialClaims,
  OfflineCredential,
  Pack,
  PackPrice,
  PriceList,
  PriceListProduct,
  Session,
  StockBatch,
  TillStaffMember,
  TillState,
} from '../records/stored';
