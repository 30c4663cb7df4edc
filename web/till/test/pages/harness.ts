/*
 * Chromium page tests on the built pages.
 *
 * The pages are built once per test run (test/pages/serve.ts, Vitest global
 * set-up) and served on 127.0.0.1 under the pages' policy; the harness fetches
 * every request of a page itself and hands the answer to Chromium. In a test file:
 *
 *   // @vitest-environment node
 *   import { pagesForSuite, shot } from '../../test/pages/harness';
 *   const pages = pagesForSuite();                       // one Chromium per file
 *   it('…', async () => {
 *     const till = await pages.open('/pos', {
 *       offline: true,                              // navigator.onLine false, API unreachable
 *       store: { local: { 'quillon.device': '…' } },// the stand-in shell's store (test/fakeShell.ts)
 *       localStorage: { 'qln-session': '…' },       // set on the origin before the page loads
 *       sessionStorage: {},
 *       api: standIn,                               // optional: a test/standInApi.ts server for the API origin
 *       desktop: false,                             // optional: no window.quillonShell (a plain browser)
 *       dark: true,                                 // prefers-color-scheme: dark
 *     });
 *     await till.page.getByRole('button', { name: 'Menu' }).click();
 *     till.shell.entries('local');                  // the store as the page left it (lives in Node)
 *     await till.setOnline(true);                   // flips the flag and fires "online"
 *     await till.goto('/pos/pay');                  // a full document load, same store and flag
 *     await shot(till.page, 'counter-empty');       // tests/output/pages/counter-empty.png
 *     expect(till.violations).toEqual([]);          // policy violations seen so far
 *     expect(till.errors).toEqual([]);              // uncaught page errors
 *   });
 *
 * The viewport is 1280 × 800. The store, the online flag and the request
 * rules survive document loads within one `open`; each `open` is a fresh
 * browser context (empty storage). Every request off the pages' origin is
 * refused, or handed to `api` when given and aimed at the API origin.
 */
import { mkdir } from 'node:fs/promises';
import { request as httpRequest } from 'node:http';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page, type Route } from 'playwright-core';
import { afterAll, afterEach, beforeAll, inject } from 'vitest';
import { createFakeShell, type FakeShellCore, type ShellSeed } from '../fakeShell';
import type { StandInApi } from '../standInApi';
import { CHROMIUM, FLAGS } from '../browser/chromium';
import { PAGES_API_ORIGIN } from './serve';

export const VIEWPORT = { width: 1280, height: 800 };
export const SHOTS_DIR = join(__dirname, '..', '..', '..', '..', 'tests', 'output', 'pages');
export const OFFLINE_NAME = 'qln-harness-offline';

export interface OpenOptions {
  offline?: boolean;
  store?: ShellSeed;
  localStorage?: Record<string, string>;
  sessionStorage?: Record<string, string>;
  api?: StandInApi;
  desktop?: boolean;
  dark?: boolean;
}

export interface OpenPage {
  page: Page;
  context: BrowserContext;
  origin: string;
  shell: FakeShellCore;
  violations: string[];
  errors: string[];
  goto(path: string): Promise<void>;
  setOnline(online: boolean): Promise<void>;
  close(): Promise<void>;
}

export interface Pages {
  readonly origin: string;
  open(path: string, options?: OpenOptions): Promise<OpenPage>;
}

// Runs before any page script, on every document.
function harnessInit({ offlineName, desktop }: { offlineName: string; desktop: boolean }) {
  const w = window as unknown as Record<string, unknown>;
  Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => window.name !== offlineName });
  document.addEventListener('securitypolicyviolation', (e) =>
    (w.qlnHarnessViolation as (t: string) => void)(`${e.violatedDirective} ${e.blockedURI}`),
  );
  if (!desktop) return;
  w.isQuillonDesktop = true;
  w.quillonShell = {
    async invoke(command: string, args?: Record<string, unknown>) {
      const answer = (await (w.qlnHarnessInvoke as (c: string, a: unknown) => Promise<unknown>)(
        command,
        args ?? {},
      )) as {
        ok: boolean;
        value?: unknown;
        reason?: unknown;
      };
      if (!answer.ok) throw answer.reason;
      return answer.value;
    },
  };
}

/**
 * Hands a page's API request to the stand-in. An answer cut after its headers
 * reaches the page with its status and the part of its body that came, as a
 * body that ends early; no answer at all fails the page's request.
 */
async function relay(route: Route, target: string): Promise<void> {
  const request = route.request();
  const headers = { ...request.headers() };
  delete headers.host;
  delete headers['content-length'];
  const answer = await new Promise<{ status: number; headers: Record<string, string>; body: Buffer }>(
    (resolve, reject) => {
      const out = httpRequest(target, { method: request.method(), headers }, (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (chunk: Buffer) => chunks.push(chunk));
        res.on('close', () => {
          const kept: Record<string, string> = {};
          for (const [name, value] of Object.entries(res.headers))
            if (value !== undefined && name !== 'content-length' && name !== 'transfer-encoding')
              kept[name] = Array.isArray(value) ? value.join(', ') : value;
          resolve({ status: res.statusCode ?? 200, headers: kept, body: Buffer.concat(chunks) });
        });
      });
      out.on('error', reject);
      out.end(request.postDataBuffer() ?? undefined);
    },
  );
  await route.fulfill(answer);
}

export function pagesForSuite(): Pages {
  let browser: Browser | undefined;
  const open: OpenPage[] = [];
  beforeAll(async () => {
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: FLAGS });
  }, 60_000);
  // A test's pages go with it: one left open goes on polling and syncing
  // against the next test's stand-in, which then holds what it never sent.
  afterEach(async () => {
    for (const p of [...open]) await p.close();
  });
  afterAll(async () => {
    for (const p of [...open]) await p.close();
    await browser?.close();
  });

  return {
    get origin() {
      return inject('pagesOrigin');
    },
    async open(path, options = {}) {
      if (!browser) throw new Error('pagesForSuite: no browser (call it at the top of the file)');
      const origin = inject('pagesOrigin');
      const context = await browser.newContext({
        viewport: VIEWPORT,
        colorScheme: options.dark ? 'dark' : 'light',
        locale: 'en-US',
        timezoneId: 'Africa/Lagos',
      });
      const shell = createFakeShell(options.store);
      const violations: string[] = [];
      const errors: string[] = [];
      await context.exposeBinding('qlnHarnessViolation', (_source, text: string) => void violations.push(text));
      await context.exposeBinding(
        'qlnHarnessInvoke',
        async (_source, command: string, args: Record<string, unknown>) => {
          try {
            return { ok: true, value: await shell.invoke(command, args) };
          } catch (reason) {
            return { ok: false, reason };
          }
        },
      );
      await context.addInitScript(harnessInit, { offlineName: OFFLINE_NAME, desktop: options.desktop !== false });
      // Every request is answered from here, the pages' own too: Chromium drops
      // every request in flight when the host's network changes (a link or an
      // address coming or going, as other tests' namespaces do), and a page
      // whose script was dropped never starts. Fetched here, they never meet it.
      await context.route('**/*', async (route) => {
        const url = route.request().url();
        try {
          if (new URL(url).origin === origin)
            return await route.fulfill({ response: await route.fetch({ timeout: 0 }) });
          if (options.api && url.startsWith(PAGES_API_ORIGIN + '/')) {
            // no limit of its own: a stand-in set to hang hangs until the page gives up
            return await relay(route, options.api.origin + url.slice(PAGES_API_ORIGIN.length));
          }
          return await route.abort('internetdisconnected');
        } catch {
          // The page moved on or cancelled the request while it was on its way;
          // if it still waits, it gets a failed request rather than none.
          await route.abort('failed').catch(() => {});
        }
      });
      // A last guard, long enough for a loaded two-core machine.
      context.setDefaultTimeout(120_000);
      const page = await context.newPage();
      page.on('pageerror', (error) => errors.push(error.message));

      await page.goto(`${origin}/__blank`);
      await page.evaluate(
        ({ local, session, name }) => {
          window.name = name;
          for (const [k, v] of Object.entries(local)) localStorage.setItem(k, v);
          for (const [k, v] of Object.entries(session)) sessionStorage.setItem(k, v);
        },
        {
          local: options.localStorage ?? {},
          session: options.sessionStorage ?? {},
          name: options.offline ? OFFLINE_NAME : '',
        },
      );
      const opened: OpenPage = {
        page,
        context,
        origin,
        shell,
        violations,
        errors,
        async goto(to) {
          await page.goto(origin + to);
        },
        async setOnline(online) {
          await page.evaluate(
            ({ on, name }) => {
              window.name = on ? '' : name;
              window.dispatchEvent(new Event(on ? 'online' : 'offline'));
            },
            { on: online, name: OFFLINE_NAME },
          );
        },
        async close() {
          const i = open.indexOf(opened);
          if (i >= 0) open.splice(i, 1);
          await context.close();
        },
      };
      open.push(opened);
      await opened.goto(path);
      return opened;
    },
  };
}

/** Saves a 1280 × 800 screenshot as tests/output/pages/<name>.png. */
export async function shot(page: Page, name: string): Promise<string> {
  await mkdir(SHOTS_DIR, { recursive: true });
  const file = join(SHOTS_DIR, `${name}.png`);
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.screenshot({ path: file });
  return file;
}
