import { describe, expect, it, vi } from 'vitest';
import { deviceToken, registerTestDevice, standInApiForSuite } from '../../../test/standInApi';

const server = standInApiForSuite();

const load = () => import('./index');
type Api = Awaited<ReturnType<typeof load>>['api'];
const refreshes = () => server.seen.filter((s) => s.path === '/auth/refresh').length;

describe('apiBase', () => {
  it.each([
    ['https://api.quillon.ng/', 'quillon.localhost', 'https://api.quillon.ng'],
    ['http://localhost:3001', '', 'http://localhost:3001'],
    ['http://localhost:3001', '127.0.0.1', 'http://localhost:3001'],
    ['http://localhost:3001', '192.168.1.20', 'http://192.168.1.20:3001'],
    ['https://api.quillon.ng', '192.168.1.20', 'https://api.quillon.ng'],
    ['not a url', 'pc.local', 'not a url'],
  ])('%s seen from %s is %s', async (builtIn, host, expected) => {
    const { apiBase } = await load();
    expect(apiBase(builtIn, host)).toBe(expected);
  });
});

describe('apiRequest', () => {
  it('sends the pages’ headers, query and JSON body with cookies', async () => {
    server.on('POST', '/echo', { json: { ok: true } });
    await registerTestDevice();
    const { apiRequest } = await load();
    const answer = await apiRequest('/echo', {
      method: 'POST',
      query: { a: '', b: 0, c: false, d: null, e: undefined, f: 'x y' },
      body: { n: 1 },
      device: true,
      idempotencyKey: 'key-1',
      bearer: 'tok',
    });
    expect(answer).toEqual({ ok: true });
    const [seen] = server.seen;
    expect(seen.url).toBe('/echo?b=0&c=false&d=null&f=x+y');
    expect(seen.body).toEqual({ n: 1 });
    expect(seen.headers).toMatchObject({
      accept: 'application/json',
      'content-type': 'application/json',
      'x-device-token': deviceToken,
      'idempotency-key': 'key-1',
      authorization: 'Bearer tok',
    });
  });

  it('leaves the device token out when the device has none', async () => {
    const tillState = { till: { name: 'Till 2' }, shift: null, floatKobo: 0, sharedTills: true };
    server.on('GET', '/tills/current/shift', { json: tillState });
    const { api } = await load();
    await api.getCurrentShift();
    expect(server.seen[0].headers['x-device-token']).toBeUndefined();
  });

  it.each([
    ['204', { status: 204 }],
    ['an empty 200', { status: 200, text: '' }],
  ])('answers nothing for %s', async (_n, reply) => {
    server.on('GET', '/nothing', reply);
    const { apiRequest } = await load();
    expect(await apiRequest('/nothing')).toBeUndefined();
  });

  it.each([
    [
      { status: 402, json: { code: 'plan_quoted' } },
      'plan_quoted',
      'This plan is priced with Halvern. Talk to us to agree a price.',
    ],
    [
      { status: 402, json: { code: 'card_pays_plan' } },
      'card_pays_plan',
      'This card pays for your Quillon plan. The owner can change it in Settings › Plan and Billing.',
    ],
    [{ status: 400, json: { code: 'x' } }, 'x', 'Action failed. Try again.'],
    [
      { status: 409, json: { code: 'stock_short', message: 'Not enough stock', details: { left: 1 } } },
      'stock_short',
      'Not enough stock',
    ],
    [
      { status: 503, text: '<html>down</html>' },
      'server',
      'An unexpected error occurred. Try again; if it persists, contact support.',
    ],
    [
      { status: 422, text: 'nope' },
      'bad_request',
      'An unexpected error occurred. Try again; if it persists, contact support.',
    ],
  ])('turns %j into ApiError %s', async (reply, code, message) => {
    server.on('GET', '/fails', reply);
    const { apiRequest, ApiError } = await load();
    const error = await apiRequest('/fails').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ code, message });
    if (code === 'stock_short') expect(error).toMatchObject({ details: { left: 1 } });
  });

  it('reports a request that gets no answer as offline', async () => {
    vi.stubEnv('VITE_QLN_API_URL', 'http://127.0.0.1:9');
    const { apiRequest } = await load();
    await expect(apiRequest('/session')).rejects.toMatchObject({ code: 'offline', message: 'No internet connection' });
  });

  it('gives up on a read that hangs, but waits for a sale', async () => {
    server.on('GET', '/products', { hang: true });
    server.on('POST', '/sync', { hang: true });
    server.on('POST', '/sales', { delayMs: 400, json: { receiptNumber: 'R-1' } });
    const { api, setRequestTimeout } = await load();
    setRequestTimeout(150);
    await expect(api.searchProducts({ q: 'para' })).rejects.toMatchObject({ code: 'offline' });
    await expect(api.sync([], {})).rejects.toMatchObject({ code: 'offline' });
    await expect(api.createSale({ lines: [] }, 'attempt-1')).resolves.toEqual({ receiptNumber: 'R-1' });
  });
});

describe('time limits', () => {
  // Fails the test instead of hanging it when a request never settles.
  const settled = <T>(promise: Promise<T>) =>
    Promise.race([promise, new Promise((_r, reject) => setTimeout(() => reject(new Error('never settled')), 5000))]);
  const priceList = JSON.stringify({ asOf: 't', products: Array.from({ length: 40 }, (_, i) => ({ id: `p${i}` })) });

  it('lets a large answer on a slow line finish while it keeps coming', async () => {
    // The whole answer takes longer than the limit, each piece far less. The
    // stand-in shares the test's event loop: after a stall a piece and the
    // limit fall due together, so only a stall of most of the limit cuts it.
    const count = 20;
    const pieces = Array.from({ length: count }, (_, i) =>
      priceList.slice((i * priceList.length) / count, ((i + 1) * priceList.length) / count),
    );
    server.on('GET', '/products/price-list', {
      chunks: pieces,
      chunkEveryMs: 200,
      headers: { 'Content-Type': 'application/json' },
    });
    const { api, setRequestTimeout } = await load();
    setRequestTimeout(3000);
    expect((await api.getPriceList()).products).toHaveLength(40);
  });

  it('gives up on an answer that stops coming', async () => {
    server.on('GET', '/products/price-list', { chunks: [priceList.slice(0, 20)], stall: true });
    const { api, setRequestTimeout } = await load();
    setRequestTimeout(150);
    // its 2xx status came, so it is a cut answer rather than no connection
    await expect(settled(api.getPriceList())).rejects.toMatchObject({ code: 'answer_lost' });
  });

  it.each<[string, (api: Api) => Promise<unknown>]>([
    ['POST /auth/sign-in', (api) => api.signIn('ada@example.ng', 'secret', false)],
    ['POST /auth/sign-out', (api) => api.signOut()],
    ['POST /auth/two-step/setup', (api) => api.finishTwoStepSetup('t1', '123456')],
    ['POST /session/switch-user', (api) => api.switchUser('u-ada', '1357')],
    ['POST /session/step-up', (api) => api.stepUp('123456')],
    ['POST /sync/clashes/c1/resolve', (api) => api.resolveClash('c1', 'found_stock')],
    ['POST /auth/invites/accept', (api) => api.acceptInvite('inv-1', 'secret', false)],
    ['POST /auth/two-step/verify', (api) => api.confirmTwoStep('t1', '123456')],
    ['POST /auth/device-approval/finish', (api) => api.finishHeldSignIn('held-1')],
  ])('gives up on %s when it hangs, as a page waits for it', async (route, call) => {
    const [method, path] = route.split(' ');
    server.on(method, path, { hang: true });
    const { api, setRequestTimeout } = await load();
    setRequestTimeout(150);
    await expect(settled(call(api))).rejects.toMatchObject({ code: 'offline' });
  });

  it('gives up on a refresh that hangs and keeps the first answer', async () => {
    server.on('POST', '/auth/refresh', { hang: true });
    server.on('GET', '/session', { status: 401, json: { code: 'not_signed_in', message: 'Sign in' } });
    const { api, setRequestTimeout } = await load();
    // the limit also bounds the first request, which a loaded machine may take well over 150 ms to answer
    setRequestTimeout(1000);
    await expect(settled(api.getSession())).rejects.toMatchObject({ code: 'not_signed_in' });
  });
});

describe('an answer cut off', () => {
  const receipt = { saleId: 's-1', receiptNumber: 'VI-000001' };

  it.each<[string, Record<string, unknown>, string]>([
    ['a 201 whose body is cut', { status: 201, json: receipt, cutAfter: 12 }, 'answer_lost'],
    ['a 201 cut right after its headers', { status: 201, json: receipt, cutAfter: 0 }, 'answer_lost'],
    ['a 201 whose body is not JSON', { status: 201, text: '{"receiptNu' }, 'answer_lost'],
    ['a 201 without a receipt number', { status: 201, json: { saleId: 's-1' } }, 'answer_lost'],
    ['a 500 whose body is cut', { status: 500, json: { code: 'boom', message: 'x' }, cutAfter: 5 }, 'server'],
    ['a 422 whose body is cut', { status: 422, json: { code: 'boom', message: 'x' }, cutAfter: 5 }, 'bad_request'],
    ['no answer at all', { drop: true }, 'offline'],
  ])('a sale that meets %s is %s', async (_name, reply, code) => {
    server.on('POST', '/sales', reply);
    const { api } = await load();
    await expect(api.createSale({ lines: [] }, 'attempt-1')).rejects.toMatchObject({ code });
  });

  it('a read cut after a 2xx is no "offline" either, and falls back to what the till keeps', async () => {
    server.on('GET', '/tills/current/shift', { status: 200, json: { till: { name: 'Till 2' } }, cutAfter: 8 });
    const { api } = await load();
    await expect(api.getCurrentShift()).rejects.toMatchObject({ code: 'answer_lost' });
    const { askOrOffline } = await import('./offlineFallback');
    const kept = { till: { name: 'kept' } } as Awaited<ReturnType<Api['getCurrentShift']>>;
    await expect(
      askOrOffline(
        () => api.getCurrentShift(),
        async () => kept,
      ),
    ).resolves.toBe(kept);
  });

  it('sends the attempt as the sale’s idempotency key', async () => {
    server.on('POST', '/sales', { status: 201, json: receipt });
    server.on('POST', '/counter-sales', { status: 201, json: receipt });
    const { api } = await load();
    await expect(api.createSale({ lines: [] }, 'attempt-1')).resolves.toMatchObject(receipt);
    await expect(api.createCounterSale({ lines: [] }, 'attempt-2')).resolves.toMatchObject(receipt);
    expect(server.seen.map((s) => s.headers['idempotency-key'])).toEqual(['attempt-1', 'attempt-2']);
  });

  it('ends a sale that hangs after its own limit as "not_confirmed", not "offline"', async () => {
    server.on('POST', '/sales', { hang: true });
    server.on('POST', '/counter-sales', { status: 201, json: receipt, stall: true });
    const { api, setRecordTimeout } = await load();
    setRecordTimeout(150);
    await expect(api.createSale({ lines: [] }, 'attempt-1')).rejects.toMatchObject({ code: 'not_confirmed' });
    // its headers came: the server took it, only the rest of the answer stopped
    await expect(api.createCounterSale({ lines: [] }, 'attempt-2')).rejects.toMatchObject({ code: 'answer_lost' });
  });
});

describe('token refresh', () => {
  it('retries once after a good refresh and keeps the second answer', async () => {
    server.on('POST', '/auth/refresh', { status: 200, json: {} });
    server.on('GET', '/session', { status: 401, json: { code: 'not_signed_in', message: 'Sign in' } });
    const { apiRequest } = await load();
    await expect(apiRequest('/session')).rejects.toMatchObject({ code: 'not_signed_in' });
    expect(server.seen.map((s) => s.path)).toEqual(['/session', '/auth/refresh', '/session']);
  });

  it('shares one refresh between requests that meet 401 together', async () => {
    server.on('POST', '/auth/refresh', { status: 200, json: {}, delayMs: 50 });
    let calls = 0;
    server.on('GET', '/me/branches', () => (++calls <= 2 ? { status: 401, json: { code: 'expired' } } : { json: [] }));
    const { api } = await load();
    await Promise.all([api.listBranches(), api.listBranches()]);
    expect(refreshes()).toBe(1);
  });

  it.each([
    [{ status: 401, json: { details: { reason: 'expired' } } }, 'unauthenticated', 'Please sign in again.'],
    [{ status: 401, json: { code: 'nope' } }, 'first_401', 'First'],
    [{ status: 500, text: 'broken' }, 'first_401', 'First'],
  ])('after a refresh answered %j rejects with %s', async (refresh, code, message) => {
    server.on('POST', '/auth/refresh', refresh);
    server.on('GET', '/session', { status: 401, json: { code: 'first_401', message: 'First' } });
    const { apiRequest } = await load();
    await expect(apiRequest('/session')).rejects.toMatchObject({ code, message });
  });

  it('skips the refresh when asked', async () => {
    server.on('POST', '/auth/sign-in', { status: 401, json: { code: 'bad_password', message: 'Wrong' } });
    const { api } = await load();
    await expect(api.signIn(' a@b.ng ', 'pw', true)).rejects.toMatchObject({ code: 'bad_password' });
    expect(refreshes()).toBe(0);
    expect(server.seen[0].body).toEqual({ email: 'a@b.ng', password: 'pw', keepSignedIn: true });
  });
});

describe('step-up and duty', () => {
  it('asks once for requests that need step-up together, then sends them again', async () => {
    let passed = false;
    server.on('POST', '/stock/adjust', () =>
      passed ? { json: { done: true } } : { status: 403, json: { code: 'step_up_required' } },
    );
    const { apiRequest, setStepUpHandler } = await load();
    const handler = vi.fn(async () => {
      await new Promise((r) => setTimeout(r, 20));
      passed = true;
      return true;
    });
    setStepUpHandler(handler);
    const answers = await Promise.all([
      apiRequest('/stock/adjust', { method: 'POST' }),
      apiRequest('/stock/adjust', { method: 'POST' }),
    ]);
    expect(answers).toEqual([{ done: true }, { done: true }]);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it('rejects with the step-up code when cancelled or skipped', async () => {
    server.on('POST', '/approvals', { status: 403, json: { code: 'step_up_required', message: 'Code needed' } });
    const { api, apiRequest, setStepUpHandler } = await load();
    const handler = vi.fn(async () => false);
    setStepUpHandler(handler);
    await expect(apiRequest('/approvals', { method: 'POST' })).rejects.toMatchObject({ code: 'step_up_required' });
    await expect(api.requestApproval({})).rejects.toMatchObject({ code: 'step_up_required' });
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it('announces not_on_duty to the page', async () => {
    server.on('POST', '/sales', { status: 403, json: { code: 'not_on_duty', message: 'Sign on first' } });
    const { api } = await load();
    const heard = vi.fn();
    window.addEventListener('qln:not-on-duty', heard);
    await expect(api.createSale({}, 'attempt-1')).rejects.toMatchObject({
      code: 'not_on_duty',
      message: 'Sign on first',
    });
    expect(heard).toHaveBeenCalledTimes(1);
    window.removeEventListener('qln:not-on-duty', heard);
  });
});

describe('api methods', () => {
  it('encodes path parameters so an id cannot change the path', async () => {
    server.on('GET', '/branches/a%2Fb%3Fc/till-staff', { json: [] });
    server.on('POST', '/sync/clashes/..%2Fx/resolve', { status: 204 });
    const { api } = await load();
    await api.listTillStaff('a/b?c');
    await api.resolveClash('../x', 'keep');
    expect(server.seen.map((s) => s.url)).toEqual(['/branches/a%2Fb%3Fc/till-staff', '/sync/clashes/..%2Fx/resolve']);
    expect(server.seen[1].body).toEqual({ resolution: 'keep' });
  });

  it.each(['.', '..'])('refuses the id %j, which would change the path, without sending', async (id) => {
    const { api } = await load();
    await expect(api.listTillStaff(id)).rejects.toMatchObject({ code: 'bad_request' });
    await expect(api.resolveClash(id, 'found_stock')).rejects.toMatchObject({ code: 'bad_request' });
    expect(server.seen).toHaveLength(0);
  });

  it.each([
    ['no results', {}],
    ['results that are not a list', { results: 'all good' }],
    ['no body', undefined],
  ])('takes a sync answer with %s for a server failure', async (_n, json) => {
    server.on('POST', '/sync', json === undefined ? { status: 200, text: '' } : { json });
    const { api, ApiError } = await load();
    const error = await api.sync([], {}).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ code: 'server' });
  });

  it('asks for price-list changes only with a since time', async () => {
    server.on('GET', '/products/price-list', { json: { asOf: 't', products: [] } });
    const { api } = await load();
    await api.getPriceList();
    await api.getPriceList('2026-12-14T10:00:00.000Z');
    expect(server.seen.map((s) => s.url)).toEqual([
      '/products/price-list',
      '/products/price-list?since=2026-12-14T10%3A00%3A00.000Z',
    ]);
  });

  it('downloads text with its file name', async () => {
    server.on('GET', '/reports/sales', {
      text: 'a,b\n',
      headers: { 'Content-Disposition': 'attachment; filename="sales.csv"' },
    });
    server.on('GET', '/reports/other', { text: 'x' });
    const { apiDownload } = await load();
    expect(await apiDownload('/reports/sales')).toEqual({ text: 'a,b\n', fileName: 'sales.csv' });
    expect((await apiDownload('/reports/other')).fileName).toBe('export.csv');
  });
});

describe('error reporter', () => {
  it('sends each distinct error once, at most twenty, none while offline', async () => {
    server.on('POST', '/client-errors', { status: 204 });
    const { reportClientError } = await load();
    reportClientError('error', new Error('boom'));
    reportClientError('error', new Error('boom'));
    reportClientError('render', new Error('boom'));
    reportClientError('error', 'ResizeObserver loop limit exceeded');
    reportClientError('error', 'Script error.');
    reportClientError('error', 'Loading chunk 12 failed');
    reportClientError('unhandledrejection', { why: 'x' });
    for (let i = 0; i < 30; i++) reportClientError('error', `e${i}`);
    await vi.waitFor(() => expect(server.seen).toHaveLength(20), { timeout: 20_000 });
    const first = server.seen[0];
    expect(first.body).toMatchObject({
      kind: 'error',
      message: 'boom',
      path: '/',
      release: 'desktop-production-0.1.0',
    });
    expect(first.headers.cookie).toBeUndefined();
    expect(server.seen[2].body).toMatchObject({ kind: 'unhandledrejection', message: '{"why":"x"}' });
    expect(server.seen[2].body).not.toHaveProperty('stack');
  });

  it('reports the page’s uncaught errors and rejections once installed', async () => {
    server.on('POST', '/client-errors', { status: 204 });
    const { installErrorReporter } = await load();
    installErrorReporter();
    installErrorReporter();
    window.dispatchEvent(new ErrorEvent('error', { error: new Error('render blew up') }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'no error object' }));
    const rejection = new Event('unhandledrejection') as Event & { reason?: unknown };
    rejection.reason = 'lost promise';
    window.dispatchEvent(rejection);
    await vi.waitFor(() => expect(server.seen).toHaveLength(3), { timeout: 20_000 });
    expect(server.seen.map((s) => (s.body as { kind: string; message: string }).message).sort()).toEqual([
      'lost promise',
      'no error object',
      'render blew up',
    ]);
  });

  it('keeps quiet while the browser is offline', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const { reportClientError } = await load();
    reportClientError('error', new Error('offline one'));
    await new Promise((r) => setTimeout(r, 50));
    expect(server.seen).toHaveLength(0);
    vi.restoreAllMocks();
  });
});
