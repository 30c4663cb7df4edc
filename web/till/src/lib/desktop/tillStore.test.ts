import { describe, expect, it } from 'vitest';
import { installFakeShell, seedBrowserDatabase } from '../../../test/fakeShell';

const load = () => import('./tillStore');
const storeCommands = (commands: string[]) => commands.filter((c) => c.startsWith('store_'));

describe('tillStore outside the desktop program', () => {
  it('keeps entries in the browser database, in key order', async () => {
    const { tillStore } = await load();
    await tillStore.set('cache', 'b', { n: 2 });
    await tillStore.set('cache', 'a', { n: 1 });
    expect(await tillStore.get('cache', 'a')).toEqual({ n: 1 });
    expect(await tillStore.all('cache')).toEqual([{ n: 1 }, { n: 2 }]);
    expect(await tillStore.keys('cache')).toEqual(['a', 'b']);
    await tillStore.delete('cache', 'a');
    await tillStore.delete('cache', 'never-there');
    expect(await tillStore.keys('cache')).toEqual(['b']);
    expect(await tillStore.get('queue', 'b')).toBeUndefined();
  });

  it('has no part "local" in the browser', async () => {
    const { tillStore } = await load();
    await tillStore.set('local', 'k', 'v');
    expect(await tillStore.get('local', 'k')).toBeUndefined();
    expect(await tillStore.all('local')).toEqual([]);
    expect(await tillStore.keys('local')).toEqual([]);
  });

  it('answers keys as texts where the stored key was a number', async () => {
    await seedBrowserDatabase('queue', [[7, 'seven']]);
    const { tillStore } = await load();
    expect(await tillStore.keys('queue')).toEqual(['7']);
  });

  it('loses writes quietly without IndexedDB', async () => {
    (globalThis as Record<string, unknown>).indexedDB = undefined;
    const { tillStore } = await load();
    await tillStore.set('cache', 'k', 1);
    expect(await tillStore.get('cache', 'k')).toBeUndefined();
    expect(await tillStore.all('cache')).toEqual([]);
    expect(await tillStore.keys('queue')).toEqual([]);
  });
});

describe('tillStore inside the desktop program', () => {
  it('writes only the marker on a fresh PC, and a later page moves nothing', async () => {
    const shell = installFakeShell();
    let { tillStore } = await load();
    await tillStore.set('cache', 'k', 1);
    expect(storeCommands(shell.commands())).toEqual([
      'store_get',
      'store_keys',
      'store_keys',
      'store_set',
      'store_set',
    ]);
    expect(shell.parts.local.get('moved-from-browser')).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    // next page load
    shell.calls.length = 0;
    const { vi } = await import('vitest');
    vi.resetModules();
    ({ tillStore } = await load());
    expect(await tillStore.get('cache', 'k')).toBe(1);
    expect(shell.commands()).toEqual(['store_get', 'store_get']);
  });

  it('moves browser entries the desktop part lacks with one set-many, keeping desktop values', async () => {
    await seedBrowserDatabase('queue', [
      ['A', { from: 'browser' }],
      ['B', { from: 'browser' }],
    ]);
    const shell = installFakeShell({ queue: { B: { from: 'desktop' } } });
    const { tillStore } = await load();
    expect(await tillStore.all('queue')).toEqual([{ from: 'browser' }, { from: 'desktop' }]);
    const setMany = shell.calls.filter((c) => c.command === 'store_set_many');
    expect(setMany).toEqual([
      { command: 'store_set_many', args: { part: 'queue', entries: [['A', { from: 'browser' }]] } },
    ]);
    const markerAt = shell.commands().indexOf('store_set');
    expect(markerAt).toBeGreaterThan(shell.commands().indexOf('store_set_many'));
    expect(await tillStore.get('queue', 'A')).toEqual({ from: 'browser' }); // browser copy left in place too
  });

  it('runs the move again after a failed marker write, writing nothing twice', async () => {
    await seedBrowserDatabase('cache', [['prices:1', { asOf: 'x' }]]);
    const shell = installFakeShell();
    shell.fail('store_set');
    const { tillStore } = await load();
    await tillStore.keys('cache');
    expect(shell.parts.local.has('moved-from-browser')).toBe(false);
    expect(shell.calls.filter((c) => c.command === 'store_set_many')).toHaveLength(1);

    await tillStore.keys('cache');
    expect(shell.parts.local.has('moved-from-browser')).toBe(true);
    expect(shell.calls.filter((c) => c.command === 'store_set_many')).toHaveLength(1);
  });

  it('shares one move among calls in flight', async () => {
    const shell = installFakeShell();
    const { tillStore } = await load();
    await Promise.all([tillStore.get('cache', 'a'), tillStore.get('cache', 'b'), tillStore.keys('queue')]);
    expect(shell.calls.filter((c) => c.command === 'store_get' && c.args.key === 'moved-from-browser')).toHaveLength(1);
  });

  it('falls back to the browser database for one failed call', async () => {
    const shell = installFakeShell();
    const { tillStore } = await load();
    await tillStore.keys('cache'); // the move
    shell.fail('store_set');
    await tillStore.set('cache', 'k', 'fell back');
    expect(shell.parts.cache.has('k')).toBe(false);
    expect(await tillStore.get('cache', 'k')).toBeUndefined(); // desktop answers
    shell.fail('store_get');
    expect(await tillStore.get('cache', 'k')).toBe('fell back');
  });

  it('keeps durable writes out of the browser database when the desktop store fails', async () => {
    const shell = installFakeShell();
    const { durableStore, tillStore } = await load();
    await tillStore.keys('cache'); // the move
    shell.fail('store_set', Infinity);
    await expect(durableStore.set('queue', 'sale', { n: 1 })).rejects.toMatchObject({ code: 'store_failed' });
    shell.fail('store_get', 1);
    await expect(durableStore.get('cache', 'offline-counter')).rejects.toMatchObject({ code: 'store_failed' });
    // the browser database, which a failing desktop call reads instead, holds nothing
    shell.fail('store_all', Infinity);
    expect(await tillStore.all('queue')).toEqual([]);
  });
});
