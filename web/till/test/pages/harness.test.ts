// @vitest-environment node
// The page harness itself: the stand-in shell answers from Node and keeps its
// store across document loads; the online flag follows the switch.
import { describe, expect, it } from 'vitest';
import { shot, pagesForSuite } from './harness';

const pages = pagesForSuite();

describe('the page harness', () => {
  it('keeps the stand-in store and the online flag across document loads', async () => {
    const till = await pages.open('/offline', {
      offline: true,
      store: { local: { a: 'seeded' } },
      localStorage: { k: 'v' },
    });
    const read = () =>
      till.page.evaluate(async () => {
        const w = window as unknown as { quillonShell: { invoke(c: string, a: unknown): Promise<unknown> } };
        return {
          online: navigator.onLine,
          stored: await w.quillonShell.invoke('store_get', { part: 'local', key: 'a' }),
          local: localStorage.getItem('k'),
        };
      });
    expect(await read()).toEqual({ online: false, stored: 'seeded', local: 'v' });
    await till.page.evaluate(() =>
      (window as unknown as { quillonShell: { invoke(c: string, a: unknown): Promise<unknown> } }).quillonShell.invoke(
        'store_set',
        { part: 'local', key: 'a', value: 'changed' },
      ),
    );
    await till.goto('/sign-in');
    expect(await read()).toEqual({ online: false, stored: 'changed', local: 'v' });
    expect(till.shell.entries('local')).toEqual([['a', 'changed']]);
    await till.setOnline(true);
    expect((await read()).online).toBe(true);
    expect(await shot(till.page, 'harness')).toMatch(/tests\/output\/pages\/harness\.png$/);
    expect(till.violations).toEqual([]);
  });

  it('refuses requests off the pages’ origin', async () => {
    const till = await pages.open('/offline');
    const failed = await till.page.evaluate(() =>
      fetch('https://api.quillon.ng/session').then(
        () => false,
        () => true,
      ),
    );
    expect(failed).toBe(true);
  });

  // Chromium drops every request in flight when the host's network changes; the
  // harness answers the pages' requests itself, so none goes through its network.
  it('loads the pages under their policy while Chromium has no network of its own', async () => {
    const till = await pages.open('/offline', { offline: true });
    const cdp = await till.context.newCDPSession(till.page);
    await cdp.send('Network.emulateNetworkConditions', {
      offline: true,
      latency: 0,
      downloadThroughput: -1,
      uploadThroughput: -1,
    });
    await till.goto('/sign-in');
    await till.page.getByLabel('Email or phone number').waitFor();
    // the policy came with the document: an inline script does not run
    const ran = await till.page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.qlnInline = true';
      document.head.append(script);
      return 'qlnInline' in window;
    });
    expect(ran).toBe(false);
    await expect.poll(() => till.violations).toEqual([expect.stringMatching(/^script-src/)]);
    expect(till.errors).toEqual([]);
  });
});
