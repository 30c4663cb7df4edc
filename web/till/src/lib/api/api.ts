// The hosted API operations that the till pages, the offline road and the sync use.
import { readDeviceView } from '../device/device';
import { PriceListSchema, SyncResultSchema, TillStateSchema, type SyncOp, type SyncResult } from '../records/stored';
import * as v from 'valibot';
import * as answers from '../records/answers';
import { ApiError, BAD_ANSWER_MESSAGE } from './apiError';
import { readBusinessAnswer, readMenuCounts, readPlanFeatures } from './frameAnswers';
import { ANSWER_LOST_MESSAGE, apiRequest, type RequestOptions } from './transport';

// Ids come from records and answers; encoded so none can change which path is asked for.
const seg = (value: string | number) => encodeURIComponent(String(value));
const post = (body?: unknown) => ({ method: 'POST', body });

export type { SyncClash } from '../records/answers';

/** The answer read through its schema; one that does not fit is the server's fault, never the page's. */
export function readAnswer<S extends v.GenericSchema>(schema: S, answer: unknown): v.InferOutput<S> {
  const read = v.safeParse(schema, answer);
  if (read.success) return read.output;
  const [issue] = read.issues;
  throw new ApiError('server', BAD_ANSWER_MESSAGE, { at: v.getDotPath(issue) ?? '', issue: issue.message });
}

const ask = async <S extends v.GenericSchema>(schema: S, path: string, options?: RequestOptions) =>
  readAnswer(schema, await apiRequest<unknown>(path, options));

// A 2xx without a receipt number says only that the sale was taken.
async function recordedSale(answer: Promise<unknown>) {
  const read = v.safeParse(answers.recordedSale, await answer);
  if (read.success) return read.output;
  throw new ApiError('answer_lost', ANSWER_LOST_MESSAGE);
}

export const api = {
  getSession: () => ask(answers.session, '/session'),
  listBranches: () => ask(answers.branchesAnswer, '/me/branches'),
  signIn: (email: string, password: string, keep: boolean) =>
    ask(answers.signInAnswer, '/auth/sign-in', {
      ...post({ email: email.trim(), password, keepSignedIn: keep }),
      device: true,
      noRefresh: true,
      safeToRepeat: true,
    }),
  finishTwoStepSetup: (ticket: string, code: string) =>
    ask(answers.sessionAnswer, '/auth/two-step/setup', {
      ...post({ ticket, code }),
      device: true,
      noRefresh: true,
      safeToRepeat: true,
    }),
  // The hosted application's invitation, two-step and device-approval steps;
  // each answers the session it signs in, or where the sign-in stands.
  acceptInvite: (token: string, password: string, keep: boolean) =>
    ask(answers.sessionAnswer, '/auth/invites/accept', {
      ...post({ token, password, keepSignedIn: keep }),
      device: true,
      noRefresh: true,
      safeToRepeat: true,
    }),
  confirmTwoStep: (ticket: string, code: string) =>
    ask(answers.sessionAnswer, '/auth/two-step/verify', {
      ...post({ ticket, code }),
      device: true,
      noRefresh: true,
      safeToRepeat: true,
    }),
  finishHeldSignIn: (ticket: string) =>
    ask(answers.heldSignInAnswer, '/auth/device-approval/finish', {
      ...post({ ticket }),
      device: true,
      noRefresh: true,
      safeToRepeat: true,
    }),
  signOut: (reason?: string) =>
    apiRequest<void>('/auth/sign-out', {
      ...post(reason !== undefined ? { reason } : undefined),
      noRefresh: true,
      safeToRepeat: true,
    }),
  getOfflineCredential: () =>
    ask(answers.offlineCredentialAnswer, '/session/offline-credential', { method: 'POST', device: true }),
  getPriceList: (since?: string) =>
    ask(PriceListSchema, '/products/price-list', { query: since !== undefined ? { since } : undefined }),
  listTillStaff: (branchId: string) =>
    ask(answers.tillStaffAnswer, `/branches/${seg(branchId)}/till-staff`, { device: true }),
  getCurrentShift: () => ask(TillStateSchema, '/tills/current/shift', { device: true }),
  switchUser: (userId: string, pin: string) =>
    ask(answers.session, '/session/switch-user', {
      ...post({ userId, pin }),
      device: true,
      noRefresh: true,
      safeToRepeat: true,
    }),
  searchProducts: (query: Record<string, unknown>) => ask(answers.searchAnswer, '/products', { query }),
  pickBatches: async (lines: { packId: string; qty: number }[]) =>
    (await ask(answers.pickAnswer, '/sales/pick', { ...post({ lines }), device: true, safeToRepeat: true })).lines,
  // The key is the payment's attempt: the server answers the same sale for it however often it is sent.
  createSale: (sale: unknown, key: string) =>
    recordedSale(apiRequest('/sales', { ...post(sale), device: true, idempotencyKey: key, recordsOnce: true })),
  createCounterSale: (sale: unknown, key: string) =>
    recordedSale(apiRequest('/counter-sales', { ...post(sale), device: true, idempotencyKey: key, recordsOnce: true })),
  // The server answers an operation it has seen before as "duplicate", so a
  // sync cut off by the time-out is safe to send again.
  sync: async (ops: SyncOp[], credentials: Record<string, string>): Promise<SyncResult[]> => {
    // An answer without its results leaves every record to be sent again.
    const answer = await ask(answers.syncAnswer, '/sync', {
      ...post({ deviceId: readDeviceView().tillId, ops, credentials }),
      device: true,
      safeToRepeat: true,
    });
    return answer.results.filter((r): r is SyncResult => v.is(SyncResultSchema, r));
  },
  listSyncClashes: (status: string = 'open') => ask(answers.syncClashesAnswer, '/sync/clashes', { query: { status } }),
  resolveClash: (id: string, resolution: string, note?: string) =>
    apiRequest<void>(`/sync/clashes/${seg(id)}/resolve`, {
      ...post(note !== undefined ? { resolution, note } : { resolution }),
      safeToRepeat: true,
    }),
  stepUp: (code: string) =>
    ask(answers.session, '/session/step-up', { ...post({ code }), noStepUp: true, safeToRepeat: true }),

  getProductStock: async (productId: string, branchId: string) =>
    (await ask(answers.productStockAnswer, `/products/${seg(productId)}/stock`, { query: { branchId } })).batches,
  requestApproval: (request: unknown) =>
    ask(answers.approval, '/approvals', { ...post(request), device: true, noStepUp: true }),
  listQuickAdd: () => ask(answers.quickPicksAnswer, '/quick-add'),
  quickAddProduct: (request: unknown) =>
    ask(answers.quickAdded, '/sales/quick-add', { ...post(request), device: true, noStepUp: true }),
  getSalesSettings: () => ask(answers.salesSettings, '/organisation/sales-settings'),
  listPatients: async (params: { tab?: string; search?: string; page?: number; pageSize?: number }) => {
    const { tab, search, page, pageSize } = params;
    const answer = await ask(answers.patientsAnswer, '/patients', { query: { tab, search, page, pageSize } });
    return { ...answer, items: answer.items.map((item) => ({ ...item, id: item.number, recordId: item.id })) };
  },
  listHeldSales: () => ask(answers.heldSalesAnswer, '/held-sales'),
  holdSale: (cart: unknown, patientId?: string) =>
    apiRequest<void>('/held-sales', { ...post({ cart, patientId }), device: true }),
  resumeHeldSale: (id: string) =>
    ask(answers.resumedHeldSale, `/held-sales/${seg(id)}/resume`, { method: 'POST', device: true }),
  discardHeldSale: (id: string) => apiRequest<void>(`/held-sales/${seg(id)}/discard`, { method: 'POST', device: true }),
  listAwaitingRx: () => ask(answers.awaitingPrescriptionsAnswer, '/counter-sales/prescriptions'),
  getTransferByNumber: (number: string) => ask(answers.transfer, `/transfer-orders/ref/${seg(number)}`),
  getCustomerHold: (id: string) => ask(answers.holdToSendAgain, `/customer-holds/${seg(id)}`),
  getCustomerHoldAtTill: (number: string) => ask(answers.holdAtTill, `/customer-holds/ref/${seg(number)}`),
  listCustomerHoldsSent: () => ask(answers.holdsSent, '/customer-holds/sent'),
  createCustomerHold: (request: unknown, key?: string) =>
    ask(answers.customerHold, '/customer-holds', { ...post(request), ...(key ? { idempotencyKey: key } : {}) }),
  undoCustomerHold: (id: string) => apiRequest<void>(`/customer-holds/${seg(id)}/undo`, { method: 'POST' }),
  getWhereElse: (productId: string, qty: number) =>
    ask(answers.whereElse, '/network/where-else', { query: { productId, qty: String(qty) } }),
  findFromSale: (request: unknown) => ask(answers.networkRequest, '/network/sale-requests', post(request)),
  getSale: (receiptNumber: string) => ask(answers.serverSale, `/sales/${seg(receiptNumber)}`),
  sendReceipt: (saleId: string, phone?: string) =>
    ask(
      answers.receiptSent,
      `/sales/${seg(saleId)}/receipt`,
      post(phone !== undefined ? { channel: 'sms', phone } : { channel: 'sms' }),
    ),

  // what the signed-in frame's menu shows beside its items (hosted only)
  getBusinessFacts: async () => readBusinessAnswer(await apiRequest<unknown>('/organisation/facts')),
  getMenuCounts: async () => readMenuCounts(await apiRequest<unknown>('/me/menu-counts')),
  getPlanFeatures: async () => readPlanFeatures(await apiRequest<unknown>('/organisation/plan')),
};
