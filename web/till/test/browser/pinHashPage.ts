// A Chromium page under the pages' policy that holds the offline PIN check,
// served from 127.0.0.1 as a script file (the policy admits no inline script).
import { build } from 'esbuild';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { chromium, type Page } from 'playwright-core';
import { PAGES_POLICY } from '../pages/serve';
import { CHROMIUM, FLAGS } from './chromium';

export interface PinHashPage {
  page: Page;
  violations: string[];
  matches(pin: string, encoded: unknown): Promise<boolean>;
  close(): Promise<void>;
}

export async function openPinHashPage(): Promise<PinHashPage> {
  const out = await build({
    entryPoints: [join(__dirname, 'pinHashEntry.ts')],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2022',
    logLevel: 'silent',
  });
  const script = out.outputFiles[0].text;
  const server = createServer((req, res) => {
    if (req.url === '/pin.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript' }).end(script);
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Security-Policy': PAGES_POLICY });
    res.end('<!doctype html><title>pin</title><script src="/pin.js"></script>');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: FLAGS });
  const page = await browser.newPage();
  // Fetched here and handed over: Chromium drops the requests in flight when the
  // host's network changes, and a page without its script never offers the check.
  await page.route('**/*', async (route) => route.fulfill({ response: await route.fetch() }));
  const violations: string[] = [];
  await page.exposeFunction('qlnViolation', (text: string) => void violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) =>
      (window as unknown as { qlnViolation: (t: string) => void }).qlnViolation(
        `${e.violatedDirective} ${e.blockedURI}`,
      ),
    );
  });
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
  await page.waitForFunction(() => 'qlnPin' in globalThis);
  return {
    page,
    violations,
    matches: (pin, encoded) =>
      page.evaluate(
        ([p, e]) =>
          (
            globalThis as unknown as { qlnPin: { pinMatches: (p: string, e: unknown) => Promise<boolean> } }
          ).qlnPin.pinMatches(p as string, e),
        [pin, encoded] as const,
      ),
    async close() {
      await browser.close();
      server.closeAllConnections();
      server.close();
    },
  };
}
