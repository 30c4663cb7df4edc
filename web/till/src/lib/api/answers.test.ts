import { describe, expect, it } from 'vitest';
import { standInApiForSuite } from '../../../test/standInApi';
import { BAD_ANSWER_MESSAGE } from './apiError';

const server = standInApiForSuite();
const load = async () => (await import('./index')).api;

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
});
