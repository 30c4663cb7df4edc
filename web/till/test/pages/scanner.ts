// A barcode scanner on a page: its keys reach Chromium as real key events with
// the scanner's own timing (a few milliseconds apart, then Enter), whatever
// the load on the machine that sends them.
import type { Page } from 'playwright-core';

const SCANNER_GAP_S = 0.004;

function keyOf(ch: string) {
  if (/^\d$/.test(ch)) return { key: ch, code: `Digit${ch}`, windowsVirtualKeyCode: ch.charCodeAt(0), text: ch };
  if (/^[a-z]$/i.test(ch))
    return { key: ch, code: `Key${ch.toUpperCase()}`, windowsVirtualKeyCode: ch.toUpperCase().charCodeAt(0), text: ch };
  return { key: ch, text: ch };
}

/**
 * Types `code` and Enter with key events stamped 4 ms apart; under load the
 * first `slow` keys come `slowGapS` seconds apart.
 */
export async function scanBurst(page: Page, code: string, { slow = 0, slowGapS = 0.08 } = {}): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  let at = Date.now() / 1000;
  let pressed = 0;
  const press = async (key: Record<string, unknown>) => {
    at += pressed > 0 && pressed <= slow ? slowGapS : SCANNER_GAP_S;
    pressed += 1;
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', timestamp: at, ...key });
    const { text: _text, ...up } = key;
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', timestamp: at + SCANNER_GAP_S / 4, ...up });
  };
  try {
    for (const ch of code) await press(keyOf(ch));
    await press({ key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' });
  } finally {
    await cdp.detach().catch(() => {});
  }
}
