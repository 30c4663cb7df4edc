import { describe, expect, it } from 'vitest';
import { heldLine } from '../../../test/customerRecords';
import { makeSession } from '../../../test/sessions';
import { standInApiForSuite } from '../../../test/standInApi';
import { BAD_ANSWER_MESSAGE } from './apiError';

const server = standInApiForSuite();
const load = async () => (await import('./index')).api;
type Api = Awaited<ReturnType<typeof load>>;

const pick = {
  batchId: 'b1',
  batchNumber: 'P-100',
  expiresOn: '2027-06-30',
  locationId: 'shelf',
  locationName: 'Shelf A',
  qty: 2,
};
const line = { packId: 'pcm-card', productId: 'pcm', unitPriceKobo: 45_000, picks: [pick] };

describe('a hosted answer read at the edge', () => {
  it('passes a sound answer on without the members nobody reads', async () => {
    server.on('POST', '/sales/pick', { json: { lines: [{ ...line, picks: [{ ...pick, shelfColour: 'red' }] }] } });
    expect(await (await load()).pickBatches([{ packId: 'pcm-card', qty: 2 }])).toEqual([line]);
  });

  it.each([
    ['no lines at all', {}, 'lines'],
    ['lines that are not a list', { lines: { items: [line] } }, 'lines'],
    [
      'a pick without its batch',
      { lines: [{ ...line, picks: [{ ...pick, batchId: undefined }] }] },
      'lines.0.picks.0.batchId',
    ],
    ['a quantity as text', { lines: [{ ...line, picks: [{ ...pick, qty: '2' }] }] }, 'lines.0.picks.0.qty'],
    ['a fraction of a kobo', { lines: [{ ...line, unitPriceKobo: 450.5 }] }, 'lines.0.unitPriceKobo'],
    [
      'an expiry that is no day',
      { lines: [{ ...line, picks: [{ ...pick, expiresOn: '30/06/2027' }] }] },
      'lines.0.picks.0.expiresOn',
    ],
    ['null for the answer', null, ''],
  ])('refuses %s as the server’s fault', async (_, json, at) => {
    server.on('POST', '/sales/pick', { json });
    await expect((await load()).pickBatches([{ packId: 'pcm-card', qty: 2 }])).rejects.toMatchObject({
      name: 'ApiError',
      code: 'server',
      message: BAD_ANSWER_MESSAGE,
      details: { at },
    });
  });

  it('takes a sale whose answer lacks its receipt number as taken, its answer lost', async () => {
    server.on('POST', '/sales', { status: 201, json: { saleId: 's-1' } });
    await expect((await load()).createSale({ lines: [] }, 'attempt-1')).rejects.toMatchObject({ code: 'answer_lost' });
  });

  it('falls back to the till’s own copy only without a connection, never for a bad answer', async () => {
    const { askOrOffline } = await import('./offlineFallback');
    const api = await load();
    server.on('GET', '/products', { json: { items: [] } });
    await expect(
      askOrOffline(
        () => api.searchProducts({ search: 'pa' }),
        async () => [],
      ),
    ).rejects.toMatchObject({
      code: 'server',
    });
    server.on('GET', '/products', { drop: true });
    await expect(
      askOrOffline(
        () => api.searchProducts({ search: 'pa' }),
        async () => [],
      ),
    ).resolves.toEqual([]);
  });

  const session = makeSession();
  const { user, ...noUser } = session;
  const { id: _id, ...userWithoutId } = user;
  const shift = { openedAt: '2026-12-17T08:00:00Z', floatCountedKobo: 2_000_000, leftOpen: false };
  const tillState = { till: { name: 'Till 2' }, shift, floatKobo: 2_000_000, sharedTills: true };

  it.each<[string, string, unknown, (api: Api) => Promise<unknown>, string]>([
    [
      'a session missing its user’s id',
      'GET /session',
      { ...session, user: userWithoutId },
      (api) => api.getSession(),
      'user.id',
    ],
    ['a session without a user', 'GET /session', noUser, (api) => api.getSession(), 'user'],
    [
      'a switch to nobody',
      'POST /session/switch-user',
      { ...session, user: userWithoutId },
      (api) => api.switchUser('u-ada', '1357'),
      'user.id',
    ],
    [
      'a till state without who opened the shift',
      'GET /tills/current/shift',
      tillState,
      (api) => api.getCurrentShift(),
      'shift.openedBy',
    ],
    [
      'a sign-in answer with an unknown status',
      'POST /auth/sign-in',
      { status: 'locked_out', session },
      (api) => api.signIn('ada@example.ng', 'secret', false),
      'status',
    ],
    [
      'a signed-in answer without its session',
      'POST /auth/sign-in',
      { status: 'ok' },
      (api) => api.signIn('ada@example.ng', 'secret', false),
      'session',
    ],
    [
      'a held sign-in with an unknown status',
      'POST /auth/device-approval/finish',
      { status: 'maybe' },
      (api) => api.finishHeldSignIn('held-1'),
      'status',
    ],
    [
      'a two-step answer whose session has no user id',
      'POST /auth/two-step/verify',
      { session: { ...session, user: userWithoutId } },
      (api) => api.confirmTwoStep('t1', '123456'),
      'session.user.id',
    ],
    ['staff that are not a list', 'GET /branches/b1/till-staff', { items: [] }, (api) => api.listTillStaff('b1'), ''],
    [
      'a price list without its date',
      'GET /products/price-list',
      { products: [] },
      (api) => api.getPriceList(),
      'asOf',
    ],
    [
      'a credential without its expiry',
      'POST /session/offline-credential',
      { credential: 'a.b.c' },
      (api) => api.getOfflineCredential(),
      'expiresAt',
    ],
    [
      'a step-up for nobody',
      'POST /session/step-up',
      { ...session, user: userWithoutId },
      (api) => api.stepUp('123456'),
      'user.id',
    ],
    ['a resumed sale without its cart', 'POST /held-sales/h1/resume', {}, (api) => api.resumeHeldSale('h1'), 'cart'],
    [
      'a resumed sale whose lines are not a list',
      'POST /held-sales/h1/resume',
      { cart: { lines: 'two' } },
      (api) => api.resumeHeldSale('h1'),
      'cart.lines',
    ],
    [
      'a resumed line with a text quantity',
      'POST /held-sales/h1/resume',
      { cart: { lines: [heldLine, { ...heldLine, qty: '2' }] } },
      (api) => api.resumeHeldSale('h1'),
      'cart.lines.1.qty',
    ],
    [
      'a resumed line whose batch is text',
      'POST /held-sales/h1/resume',
      { cart: { lines: [{ ...heldLine, batch: 'B1' }] } },
      (api) => api.resumeHeldSale('h1'),
      'cart.lines.0.batch',
    ],
    [
      'a resumed discount of null',
      'POST /held-sales/h1/resume',
      { cart: { lines: [heldLine], discount: { kind: 'percent', value: null } } },
      (api) => api.resumeHeldSale('h1'),
      'cart.discount.value',
    ],
    ['a sync answer without its results', 'POST /sync', { done: true }, (api) => api.sync([], {}), 'results'],
    [
      'a clash without its sales',
      'GET /sync/clashes',
      [{ id: 'c1', productName: 'Paracetamol', stockBefore: 4, stockAfter: 0 }],
      (api) => api.listSyncClashes(),
      '0.saleIds',
    ],
  ])('refuses %s as the server’s fault', async (_, route, json, call, at) => {
    const [method, path] = route.split(' ');
    server.on(method, path, { json });
    await expect(call(await load())).rejects.toMatchObject({
      name: 'ApiError',
      code: 'server',
      message: BAD_ANSWER_MESSAGE,
      details: { at },
    });
  });

  it('keeps of a sync answer the results it can read', async () => {
    const applied = { clientOpId: 'op-1', status: 'applied', receiptNumber: 'VI-000001' };
    server.on('POST', '/sync', { json: { results: [applied, { clientOpId: 'op-2', status: 'later' }, null] } });
    expect(await (await load()).sync([], {})).toEqual([applied]);
  });

  it('reads a sign-in that waits on its second step', async () => {
    server.on('POST', '/auth/sign-in', { json: { status: 'two_step_required', ticket: 'two-1' } });
    expect(await (await load()).signIn('ada@example.ng', 'secret', false)).toEqual({
      status: 'two_step_required',
      ticket: 'two-1',
    });
  });
});
