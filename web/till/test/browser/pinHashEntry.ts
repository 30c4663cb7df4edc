// The offline PIN check as the pages carry it, handed to a real browser.
import { pinMatches } from '../../src/lib/session/pinHash';

(globalThis as Record<string, unknown>).qlnPin = { pinMatches };
