// @vitest-environment node
// One offline PIN check: hash-wasm in Chromium under the pages' policy against
// Debian's argon2 tool (one process per check), on the same parameters.
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { referenceHash, type HashSettings } from '../test/argon2Cli';
import { openPinHashPage, type PinHashPage } from '../test/browser/pinHashPage';

const SETTINGS: HashSettings = { variant: 'id', memoryKib: 19456, iterations: 2, parallelism: 1 };
const encoded = referenceHash('4821', SETTINGS);
let pin: PinHashPage;

beforeAll(async () => {
  pin = await openPinHashPage();
  if (!(await pin.matches('4821', encoded))) throw new Error('the page does not verify the reference hash');
});
afterAll(() => pin?.close());

describe('Argon2id m=19456 KiB t=2 p=1, one PIN check', () => {
  bench('argon2 tool', () => void referenceHash('4821', SETTINGS), { iterations: 20, warmupIterations: 3 });
  bench('hash-wasm in Chromium', async () => void (await pin.matches('4821', encoded)), {
    iterations: 20,
    warmupIterations: 3,
  });
});
