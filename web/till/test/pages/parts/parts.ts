// Opens the counter-parts harness page in Chromium at 1280 × 800, its API
// requests answered by a stand-in API (with the CORS answers a browser needs).
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import type { Cart } from '../../../src/lib/cart';
import { bundleForBrowser } from '../../browser/bundle';
import type { StandInApi } from '../../standInApi';
import { VIEWPORT } from '../harness';

const API = 'https://api.quillon.ng';
let bundle: Promise<{ script: string; style: string }> | null = null;

/** The page's code and style sheet, bundled once per run. */
export const built = () => (bundle ??= bundleForBrowser(join(__dirname, 'partsEntry.tsx')));

export async function openParts(
  browser: Browser,
  api: StandInApi,
  setup: { cart?: Cart; customer?: boolean; offline?: boolean },
): Promise<Page> {
  const { script, style } = await built();
  const context = await browser.newContext({ viewport: VIEWPORT, locale: 'en-US', timezoneId: 'Africa/Lagos' });
  await context.addInitScript(
    ({ config, offline }) => {
      (window as unknown as { qlnParts: unknown }).qlnParts = config;
      if (offline) Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => false });
    },
    { config: { cart: setup.cart, customer: setup.customer }, offline: setup.offline === true },
  );
  const cors = { 'Access-Control-Allow-Origin': 'http://parts.test', 'Access-Control-Allow-Credentials': 'true' };
  await context.route('**/*', async (route) => {
    const request = route.request();
    const url = request.url();
    if (url === 'http://parts.test/') {
      return route.fulfill({
        contentType: 'text/html',
        body: `<!doctype html><html lang="en"><head><style>${style}</style></head><body><div id="root"></div><script>${script}</script></body></html>`,
      });
    }
    if (setup.offline || !url.startsWith(API + '/')) return route.abort('internetdisconnected');
    if (request.method() === 'OPTIONS') {
      return route.fulfill({
        status: 204,
        headers: {
          ...cors,
          'Access-Control-Allow-Methods': 'GET, POST',
          'Access-Control-Allow-Headers': 'Content-Type, Accept, X-Device-Token',
        },
      });
    }
    const response = await route.fetch({ url: api.origin + url.slice(API.length) });
    return route.fulfill({ response, headers: { ...response.headers(), ...cors } });
  });
  const page = await context.newPage();
  await page.goto('http://parts.test/');
  return page;
}
