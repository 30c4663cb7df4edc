// @vitest-environment node
// The table of what the desktop program answers, run against fakeShell; the
// native command suite runs the same table against the program.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import * as v from 'valibot';
import { describe, expect, it } from 'vitest';
import { createFakeShell, STORE_FAILED, type Part, type ShellSeed } from './fakeShell';

const Case = v.strictObject({
  name: v.string(),
  given: v.optional(
    v.strictObject({
      store: v.optional(
        v.nullable(v.record(v.picklist(['queue', 'cache', 'local']), v.record(v.string(), v.unknown()))),
      ),
      printers: v.optional(v.array(v.string())),
      saved: v.optional(v.unknown()),
    }),
  ),
  command: v.string(),
  args: v.unknown(),
  answer: v.optional(v.unknown()),
  error: v.optional(v.strictObject({ code: v.string(), message: v.string() })),
  refused: v.optional(v.string()),
  stored: v.optional(v.record(v.picklist(['queue', 'cache', 'local']), v.record(v.string(), v.unknown()))),
  saved: v.optional(v.unknown()),
});

const file = fileURLToPath(new URL('../../../tests/native-answers.json', import.meta.url));
const table = v.parse(v.object({ cases: v.array(Case) }), JSON.parse(readFileSync(file, 'utf8')));
const STORE_COMMANDS = new Set(['store_get', 'store_set', 'store_set_many', 'store_delete', 'store_all', 'store_keys']);

async function outcome(promise: Promise<unknown>) {
  try {
    return { resolved: true, value: await promise };
  } catch (reason) {
    return { resolved: false, value: reason };
  }
}

describe('fakeShell answers as the desktop program does', () => {
  it.each(table.cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const given = c.given ?? {};
    const shell = createFakeShell((given.store ?? {}) as ShellSeed);
    if (given.store === null) shell.failWhen((call) => STORE_COMMANDS.has(call.command), STORE_FAILED);
    if (given.printers || 'saved' in given)
      shell.printer = { installed: given.printers ?? [], saved: given.saved ?? null, printed: [] };

    const got = await outcome(shell.invoke(c.command, c.args as Record<string, unknown>));
    if ('answer' in c) {
      expect(got).toEqual({ resolved: true, value: c.answer });
    } else if (c.error) {
      expect(got).toEqual({ resolved: false, value: c.error });
    } else {
      expect(got.resolved).toBe(false);
      expect(typeof got.value).toBe('string');
      expect(got.value).toContain(`"${c.refused}"`);
    }
    for (const [part, entries] of Object.entries(c.stored ?? {}))
      expect(Object.fromEntries(shell.entries(part as Part))).toEqual(entries);
    if ('saved' in c) expect(await shell.invoke('printer_settings', {})).toEqual(c.saved);
  });
});
