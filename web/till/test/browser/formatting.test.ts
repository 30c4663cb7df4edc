// @vitest-environment node
// Money and date texts as Debian's Chromium writes them, in several PC time zones.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { bundleForBrowser } from './bundle';
import { launchChromium, type Chromium } from './chromium';

let bundle = '';
beforeAll(async () => {
  bundle = (await bundleForBrowser(join(__dirname, 'formatEntry.ts'))).script;
});

const browsers: Chromium[] = [];
afterAll(async () => {
  for (const browser of browsers) await browser.close();
});

const pages = new Map<string, Promise<Page>>();
function pageIn(timezoneId: string): Promise<Page> {
  if (!pages.has(timezoneId)) pages.set(timezoneId, openPage(timezoneId));
  return pages.get(timezoneId)!;
}

async function openPage(timezoneId: string): Promise<Page> {
  const browser = await launchChromium(timezoneId);
  browsers.push(browser);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.addScriptTag({ content: bundle });
  return page;
}

type Fmt = Record<string, (...args: unknown[]) => unknown>;

const ZONES = [
  { zone: 'UTC', clock: '13:05', midnight: '00:05' },
  { zone: 'Africa/Lagos', clock: '14:05', midnight: '01:05' },
  { zone: 'America/Los_Angeles', clock: '05:05', midnight: '16:05' },
  { zone: 'Asia/Tokyo', clock: '22:05', midnight: '09:05' },
];

describe.each(ZONES)('in Chromium on a PC set to $zone', ({ zone, clock, midnight }) => {
  it('writes naira amounts the en-NG way', async () => {
    const page = await pageIn(zone);
    const texts = await page.evaluate(() => {
      const f = (globalThis as unknown as { qlnFormat: Fmt }).qlnFormat;
      return [
        f.koboText(135050),
        f.koboText(0),
        f.formatNaira(1350.5),
        f.payText(135050),
        f.payText(40000),
        f.wholeNairaText(200000),
        f.receiptAmount(135050),
        f.receiptAmount(40000, true),
        f.amountInputText(5),
        f.parseNaira('₦1,350.50'),
        f.countText(1200, 'Tablet'),
      ];
    });
    expect(texts).toEqual([
      '₦1,351',
      '₦0',
      '₦1,351',
      '₦1,350.50',
      '₦400.00',
      '₦2,000',
      '1,350.50',
      '₦400.00',
      '0.05',
      135050,
      '1,200 tablets',
    ]);
  });

  it('writes dates en-GB, receipts in Lagos time and clocks in the PC’s zone', async () => {
    const page = await pageIn(zone);
    const texts = await page.evaluate(() => {
      const f = (globalThis as unknown as { qlnFormat: Fmt }).qlnFormat;
      const september = f.receiptTime('2026-09-14T13:05:00Z') as string;
      const localeSeptember = new Intl.DateTimeFormat('en-GB', { month: 'short' }).format(
        new Date('2026-09-14T12:00:00Z'),
      );
      return {
        receipt: f.receiptTime('2026-12-14T13:05:00Z'),
        september,
        septemberMonth: september.split(' ')[1],
        localeSeptember,
        shortSeptember: f.shortDate('2026-09-14T13:05:00Z'),
        expiry: f.shortDate('2027-03-31'),
        firstOfMonth: f.shortDate('2027-01-01'),
        clock: f.clockTime('2026-12-14T13:05:00Z'),
        midnight: f.clockTime('2026-12-14T00:05:00Z'),
        shift: f.shiftText({ openedAt: '2026-12-14T13:05:00Z', leftOpen: false }),
      };
    });
    expect(texts).toMatchObject({
      receipt: '14 Dec 2026, 14:05',
      septemberMonth: texts.localeSeptember,
      expiry: '31 Mar 2027',
      firstOfMonth: '1 Jan 2027',
      clock,
      midnight,
      shift: `shift opened ${clock}`,
    });
    expect(texts.shortSeptember).toMatch(/ Sep 2026$/);
  });
});

describe('in Chromium on a PC set to UTC', () => {
  it('writes a shift left open with its day', async () => {
    const page = await pageIn('UTC');
    const text = await page.evaluate(() =>
      (globalThis as unknown as { qlnFormat: Fmt }).qlnFormat.shiftText({
        openedAt: '2026-12-14T13:05:00Z',
        leftOpen: true,
      }),
    );
    expect(text).toBe('opened Mon 14 Dec, 13:05 · left open');
  });
});
