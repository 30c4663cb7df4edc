// @vitest-environment node
// The signed-in frame on the built pages: the counter layout, its drawer,
// offline navigation as document loads, the page-error screen, and online the
// menu's badges and business facts from the stand-in API.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { openCounterOnline, TILL_STATE } from '../counterSeed';
import { deviceRecordText, makeDevice, makeSession } from '../sessions';
import { startStandInApi, type StandInApi } from '../standInApi';
import { pagesForSuite, shot, type OpenOptions } from './harness';

const pages = pagesForSuite();
let api: StandInApi;
beforeAll(async () => {
  api = await startStandInApi();
});
afterAll(() => api.close());

const signedIn = (changes: Parameters<typeof makeSession>[0] = {}, device = makeDevice()): OpenOptions => ({
  offline: true,
  localStorage: {
    'qln-session': JSON.stringify({ session: makeSession(changes), locked: false }),
    'quillon.device': deviceRecordText(device),
  },
});

describe('the counter layout', () => {
  it.each([false, true])('shows the bar, the offline banner and the person (dark %s)', async (dark) => {
    const till = await pages.open('/pos', { ...signedIn(), dark });
    const { page } = till;
    await page.getByText('Quillon · Till 2').waitFor();
    expect(await page.locator('.counter-branch').textContent()).toBe('Ikeja Branch');
    expect(await page.getByRole('status').filter({ hasText: 'Offline since' }).textContent()).toMatch(
      /^Offline since \d\d:\d\d$/,
    );
    expect(await page.locator('.banner-offline').textContent()).toBe(
      ' Offline. Sales are saved on this device and sync when the connection is back. View Pending Sales',
    );
    await page.getByRole('button', { name: 'Signed in as Ada Obi, cashier. Switch person' }).waitFor();
    await shot(page, dark ? 'counter-empty-dark' : 'counter-empty');
    expect(till.violations).toEqual([]);
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('names an empty till "Till" and shows a plain person on another branch’s till', async () => {
    const till = await pages.open('/pos', signedIn({}, makeDevice({ tillName: '', branchId: 'b-yaba' })));
    await till.page.getByText('Quillon · Till', { exact: true }).waitFor();
    await till.page.getByRole('group', { name: 'Signed in as Ada Obi, cashier' }).waitFor();
    expect(await till.page.getByRole('button', { name: /Switch person/ }).count()).toBe(0);
    await till.close();
  });

  it(
    'opens the menu drawer with focus inside; Escape and the scrim close it and focus returns',
    { timeout: 90_000 },
    async () => {
      const till = await pages.open('/pos/pay', signedIn());
      const { page } = till;
      const menuButton = page.getByRole('button', { name: 'Open the full menu' });
      for (const close of ['Escape', 'scrim'] as const) {
        await menuButton.click();
        const drawer = page.getByRole('dialog', { name: 'Menu' });
        await drawer.waitFor();
        await page.waitForFunction(() => document.querySelector('.drawer')?.contains(document.activeElement));
        expect(await page.getByRole('link', { name: 'Point of Sale' }).getAttribute('aria-current')).toBe('page');
        expect(await drawer.getByRole('link').allTextContents()).toEqual([
          'Point of Sale',
          'Prescriptions',
          'Patients',
        ]);
        if (close === 'Escape') await shot(page, 'counter-menu');
        if (close === 'Escape') await page.keyboard.press('Escape');
        else await page.mouse.click(20, 400);
        await drawer.waitFor({ state: 'detached' });
        await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Open the full menu');
      }
      await till.close();
    },
  );

  it('loads a new document for a page change while offline', async () => {
    const till = await pages.open('/pos', signedIn());
    const { page } = till;
    await page.evaluate(() => ((window as unknown as { sameDocument: boolean }).sameDocument = true));
    await page.getByRole('link', { name: 'View Pending Sales' }).click();
    await page.waitForURL('**/pos/sync');
    await page.getByText('Quillon · Till 2').waitFor();
    expect(await page.evaluate(() => (window as unknown as { sameDocument?: boolean }).sameDocument)).toBeUndefined();
    expect(await page.title()).toBe('Offline Sync · Quillon Pharmacy');
    await till.close();
  });

  it('shows the page-error screen for a rendering error', async () => {
    const till = await pages.open('/__blank', signedIn());
    // The connection chip writes its clock through Intl; make that throw.
    await till.context.addInitScript(() => {
      Object.defineProperty(Intl.DateTimeFormat.prototype, 'format', {
        get() {
          throw new Error('clock broke');
        },
      });
    });
    await till.goto('/pos');
    const { page } = till;
    await page.getByRole('heading', { name: 'Page error' }).waitFor();
    expect(await page.getByText('Error reported. If it repeats, report it to your manager.').count()).toBe(1);
    expect(await page.getByRole('link', { name: 'Go to Dashboard' }).getAttribute('href')).toBe('/dashboard');
    await page.getByRole('button', { name: 'Try Again' }).waitFor();
    await till.close();
  });
});

describe('the standard layout', () => {
  it('shows the side menu with the branch card and the breadcrumb of the current item', async () => {
    const till = await pages.open(
      '/dashboard',
      signedIn({
        user: { role: 'branch_manager', roleLabel: 'Branch Manager' },
        permissions: ['sell', 'approve_count'],
      }),
    );
    const { page } = till;
    await page.locator('.branch-tile', { hasText: 'IK' }).waitFor();
    expect(await page.getByRole('navigation', { name: 'Breadcrumb' }).textContent()).toBe('Dashboard');
    expect(await page.getByRole('link', { name: 'Dashboard' }).getAttribute('aria-current')).toBe('page');
    await shot(page, 'standard-dashboard');
    await page.locator('.profile-button').click();
    await page.getByRole('button', { name: 'Sign Out' }).waitFor();
    await shot(page, 'standard-profile-menu');
    expect(till.errors).toEqual([]);
    await till.close();
  });
});

describe('the offline notice', () => {
  it.each([false, true])('says the page is not available offline (dark %s)', async (dark) => {
    const till = await pages.open('/offline', { offline: true, dark });
    const { page } = till;
    await page.getByRole('heading', { name: 'Page not available offline' }).waitFor();
    expect(
      await page
        .getByText('Available once the connection is back. Sales and dispensing keep working offline and sync later.')
        .count(),
    ).toBe(1);
    await shot(page, dark ? 'offline-dark' : 'offline');
    expect(till.violations).toEqual([]);
    await till.close();
  });
});

describe('the menu online, with the hosted counts, plan and facts', { timeout: 120_000 }, () => {
  const FACTS = { hasWarehouse: false, branchSupplied: false, branchCount: 3, hasAreas: true, priceListCount: 1 };
  const COUNTS = { '/prescriptions': 2, '/approvals': 3, '/end-of-day': 4, '/settings/staff': 1 };
  beforeEach(() => {
    api.seen.length = 0;
    api.on('GET', '/organisation/facts', { json: FACTS });
    api.on('GET', '/me/menu-counts', { json: { counts: COUNTS } });
    api.on('GET', '/organisation/plan', { json: { features: [] } });
  });

  const headOffice = makeSession({
    user: { role: 'branch_manager', roleLabel: 'Branch Manager' },
    permissions: ['sell', 'view_all_branches', 'approve_count', 'manage_structure'],
    branch: null,
  });
  const online = (session = headOffice): OpenOptions => ({
    api,
    localStorage: {
      'qln-session': JSON.stringify({ session, locked: false }),
      'quillon.device': deviceRecordText(makeDevice()),
    },
  });
  const menu = (page: import('playwright-core').Page) => page.getByRole('navigation', { name: 'Main menu' });

  it('badges the items and sums a closed section; the Overview leads to /head-office', async () => {
    api.on('GET', '/session', { json: headOffice });
    const till = await pages.open('/dashboard', online());
    const { page } = till;
    // the Manage section holds the current page, so it is open and shows each count
    await menu(page).getByRole('link', { name: 'Approvals, 3 pending' }).waitFor();
    expect(
      await menu(page).getByRole('link', { name: 'End of Day, 4 pending' }).locator('.nav-badge').textContent(),
    ).toBe('4');
    const overview = menu(page).getByRole('link', { name: 'Overview' });
    expect(await overview.getAttribute('href')).toBe('/head-office');
    expect(await overview.getAttribute('aria-current')).toBe('page');
    // the facts hold: more than one branch, areas
    await menu(page).getByRole('link', { name: 'Approval Rules' }).waitFor();
    await shot(page, 'standard-menu-badges-open');
    await menu(page).getByRole('button', { name: 'Stock' }).click();
    await menu(page).getByRole('link', { name: 'Between Branches' }).waitFor();
    // the closed Sell section sums its items' counts
    expect(await menu(page).getByRole('button', { name: 'Sell, 2 pending' }).locator('.nav-badge').textContent()).toBe(
      '2',
    );
    // no item needs a feature the compiled-in product has on, so none is out of the plan
    expect(await page.getByRole('link', { name: /not in your plan/ }).count()).toBe(0);
    await shot(page, 'standard-menu-badges');
    expect(till.errors).toEqual([]);
    await till.close();
  });

  it('shows the badges in the counter’s menu drawer', async () => {
    const session = makeSession({ permissions: ['sell'] });
    api.on('GET', '/session', { json: session });
    api.on('GET', '/tills/current/shift', { json: TILL_STATE });
    const till = await openCounterOnline(pages, api, { session });
    const { page } = till;
    await page.getByRole('button', { name: 'Open the full menu' }).click();
    const drawer = page.getByRole('dialog', { name: 'Menu' });
    await drawer.getByRole('link', { name: 'Prescriptions, 2 pending' }).waitFor();
    expect(await drawer.getByRole('link', { name: 'Point of Sale' }).getAttribute('aria-current')).toBe('page');
    await shot(page, 'counter-menu-badges');
    await till.close();
  });

  it('shows no badge and keeps the Overview on /dashboard while offline', async () => {
    const till = await pages.open('/dashboard', { ...online(), offline: true });
    const { page } = till;
    const overview = menu(page).getByRole('link', { name: 'Overview' });
    await overview.waitFor();
    expect(await overview.getAttribute('href')).toBe('/dashboard');
    expect(await page.locator('.nav-badge').count()).toBe(0);
    expect(
      api.seen.filter((s) => ['/organisation/facts', '/me/menu-counts', '/organisation/plan'].includes(s.path)),
    ).toEqual([]);
    await till.close();
  });
});
