// @vitest-environment node
// The offline PIN check in Debian's Chromium under the pages' policy, whose
// 'wasm-unsafe-eval' is what lets the Argon2 WebAssembly run.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PIN, refusedHashes, SETTINGS } from '../argon2Cases';
import { referenceHash } from '../argon2Cli';
import { openPinHashPage, type PinHashPage } from './pinHashPage';

let pin: PinHashPage;
beforeAll(async () => {
  pin = await openPinHashPage();
});
afterAll(() => pin?.close());

describe('pinMatches in Chromium', () => {
  it('verifies the reference tool’s hashes of every type and refuses the wrong PIN', async () => {
    for (const settings of SETTINGS) {
      const encoded = referenceHash(PIN, settings);
      expect([await pin.matches(PIN, encoded), await pin.matches('0000', encoded)], encoded).toEqual([true, false]);
    }
    expect(pin.violations).toEqual([]);
  });

  it('counts every hash it cannot read or compute as a wrong PIN, and the page lives on', async () => {
    const refused = refusedHashes();
    const good = referenceHash(PIN, { variant: 'id', memoryKib: 64, iterations: 1, parallelism: 1 });
    refused.push(['2 GiB, more than Chromium gives the verifier', good.replace(/m=64,/, 'm=2097152,')]);
    for (const [label, encoded] of refused) expect(await pin.matches(PIN, encoded), label).toBe(false);
    const encoded = referenceHash(PIN, SETTINGS[0]);
    expect(await pin.matches(PIN, encoded)).toBe(true);
  });
});
