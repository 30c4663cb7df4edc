// The formatting modules as the pages carry them, handed to a real browser.
import * as counterFormat from '../../src/format/counterFormat';
import * as money from '../../src/format/money';
import * as naira from '../../src/format/naira';
import * as timeText from '../../src/format/timeText';

(globalThis as Record<string, unknown>).qlnFormat = { ...money, ...naira, ...timeText, ...counterFormat };
