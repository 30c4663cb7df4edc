// How many PINs someone at the till can try, with the real attempt rules and
// the till's store, the clock faked: they type a wrong PIN whenever the till
// lets them, sign in with their own PIN in between, and load the page again.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const T0 = Date.parse('2026-12-16T08:00:00.000Z');
const HOUR = 3_600_000;
const ATTACKER = 'u-cashier';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(T0);
  localStorage.setItem(
    'quillon.device',
    JSON.stringify({
      token: 'd1.branch-ikeja.till-4.sig',
      branchId: 'b-ikeja',
      branchName: 'Ikeja',
      tillName: 'Till 4',
    }),
  );
});

/** Guesses made in the first `hours`, trying the targets in turn. */
async function guesses(targets: string[], hours: number): Promise<number> {
  let pins = await import('./pinAttempts');
  let made = 0;
  for (let now = T0; now < T0 + hours * HOUR;) {
    vi.setSystemTime(now);
    const outcome = await pins.tryPin(targets[made % targets.length], async () => null);
    if ('waiting' in outcome) {
      now = outcome.waiting.waitUntil;
      continue;
    }
    made++;
    // her own PIN between guesses, and a fresh page, must buy nothing
    await pins.tryPin(ATTACKER, async () => 'in');
    vi.resetModules();
    pins = await import('./pinAttempts');
  }
  return made;
}

describe('the rate of PIN guesses at one till', () => {
  const five = ['u-a', 'u-b', 'u-c', 'u-d', 'u-e'];
  // five at once, then after 30 s, 1, 2, 4 and 8 minutes, then one each 15 minutes
  it.each([
    { at: 'one person', targets: ['u-manager'], hours: 1, allowed: 12 },
    { at: 'one person', targets: ['u-manager'], hours: 8, allowed: 40 },
    { at: 'anyone of five', targets: five, hours: 1, allowed: 12 },
    { at: 'anyone of five', targets: five, hours: 8, allowed: 40 },
  ])('at $at, $hours h allow $allowed', async ({ targets, hours, allowed }) => {
    expect(await guesses(targets, hours)).toBe(allowed);
  });
});
