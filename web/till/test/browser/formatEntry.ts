// The formatting modules as the pages carry them, handed to a real browser.
import * as counterFormat from '../../src/utils/format/counterFormat';
import * as money from '../../src/utils/format/money';
import * as naira from '../../src/utils/format/naira';
import * as timeText from '../../src/utils/format/timeText';

(globalThis as Record<string, unknown>).qlnFormat = { ...money, ...naira, ...timeText, ...counterFormat };
