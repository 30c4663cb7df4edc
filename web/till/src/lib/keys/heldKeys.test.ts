// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';

type Press = { type: 'keydown' | 'keyup'; key: string; repeat?: boolean };

// A document: the guard first, then the page's own listener, which records what reaches it.
async function documentWith(carried: string[] | null, at = Date.now()) {
  if (carried) sessionStorage.setItem('qln.keysDown', JSON.stringify({ keys: carried, at }));
  const { guardHeldKeys } = await import('./heldKeys');
  const target = new EventTarget();
  guardHeldKeys(target);
  const acted: string[] = [];
  target.addEventListener('keydown', (e) => acted.push((e as KeyboardEvent).key), true);
  const send = (...presses: Press[]) => {
    for (const { type, key, repeat = false } of presses)
      target.dispatchEvent(new KeyboardEvent(type, { key, repeat, cancelable: true }));
  };
  const leave = () => target.dispatchEvent(new Event('pagehide'));
  return { acted, send, leave };
}

const down = (key: string, repeat = false): Press => ({ type: 'keydown', key, repeat });
const up = (key: string): Press => ({ type: 'keyup', key });

describe('a key acts once per press', () => {
  beforeEach(() => sessionStorage.clear());

  it.each([
    { what: 'a single press', presses: [down('Enter'), up('Enter')], acted: ['Enter'] },
    {
      what: 'a held Enter repeats',
      presses: [down('Enter'), down('Enter', true), down('Enter', true)],
      acted: ['Enter'],
    },
    { what: 'a held F8 repeats', presses: [down('F8'), down('F8', true), up('F8'), down('F8')], acted: ['F8', 'F8'] },
    // typing keys repeat as a keyboard's do: a held Backspace deletes on
    {
      what: 'a held Backspace',
      presses: [down('Backspace'), down('Backspace', true)],
      acted: ['Backspace', 'Backspace'],
    },
    {
      what: 'a scanner burst',
      presses: [down('5'), down('0'), down('1'), down('Enter')],
      acted: ['5', '0', '1', 'Enter'],
    },
  ])('$what', async ({ presses, acted }) => {
    const page = await documentWith(null);
    page.send(...presses);
    expect(page.acted).toEqual(acted);
  });

  it('carries a key still down as the page goes to the next page, which ignores it until it is released', async () => {
    const pay = await documentWith(null);
    pay.send(down('Enter'));
    pay.leave();

    const receipt = await documentWith(null);
    // no repeat flag: a browser need not set it on a new document
    receipt.send(down('Enter'), down('Enter', true));
    expect(receipt.acted).toEqual([]);
    receipt.send(up('Enter'), down('Enter'));
    expect(receipt.acted).toEqual(['Enter']);
  });

  it('carries a held key one page only: a release lost on the way does not silence it for good', async () => {
    const counter = await documentWith(null);
    counter.send(down('Enter'));
    counter.leave();
    const pay = await documentWith(null);
    pay.send(down('Enter'));
    pay.leave();
    const receipt = await documentWith(null);
    receipt.send(down('Enter'));
    expect([pay.acted, receipt.acted]).toEqual([[], ['Enter']]);
  });

  it.each([
    { what: 'released before the page went', presses: [down('Enter'), up('Enter')], carried: false },
    { what: 'a typing key', presses: [down('a')], carried: false },
    { what: 'held', presses: [down('F8')], carried: true },
  ])('carries only an acting key still down: $what', async ({ presses, carried }) => {
    const page = await documentWith(null);
    page.send(...presses);
    page.leave();
    expect(sessionStorage.getItem('qln.keysDown') !== null).toBe(carried);
  });

  it.each([
    { what: 'stale', carried: JSON.stringify({ keys: ['Enter'], at: Date.now() - 60_000 }) },
    { what: 'damaged', carried: '{"keys":' },
    { what: 'of the wrong shape', carried: JSON.stringify({ keys: 'Enter', at: Date.now() }) },
    { what: 'null', carried: 'null' },
    { what: 'timed in text', carried: JSON.stringify({ keys: ['Enter'], at: String(Date.now()) }) },
  ])('ignores a carried record that is $what', async ({ carried }) => {
    sessionStorage.setItem('qln.keysDown', carried);
    const page = await documentWith(null);
    page.send(down('Enter'));
    expect(page.acted).toEqual(['Enter']);
    expect(sessionStorage.getItem('qln.keysDown')).toBeNull();
  });
});
