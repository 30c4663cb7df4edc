// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { usePinEntry, type PinEntry } from './usePinEntry';

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

let entry: PinEntry;
let unmount = () => {};
afterEach(() => unmount());

function mount(options: {
  blocked?: boolean;
  onSubmit?: (pin: string) => void;
  onAction?: (k: string, d: string) => void;
}) {
  function Probe() {
    entry = usePinEntry({
      blocked: options.blocked ?? false,
      onSubmit: options.onSubmit ?? (() => {}),
      onAction: options.onAction,
    });
    return null;
  }
  const root = createRoot(document.createElement('div'));
  act(() => root.render(<Probe />));
  unmount = () => act(() => root.unmount());
}

const type = (...keys: string[]) =>
  act(() => {
    for (const key of keys) window.dispatchEvent(new KeyboardEvent('keydown', { key }));
  });

describe('usePinEntry', () => {
  it('takes keyboard digits, Backspace, and submits on the fourth digit', () => {
    const onSubmit = vi.fn();
    mount({ onSubmit });
    type('1', '2', 'Backspace', '3');
    expect(entry.digits).toBe('13');
    type('5', '7');
    expect(onSubmit).toHaveBeenCalledExactlyOnceWith('1357');
    type('9', 'Backspace');
    act(() => entry.press('delete'));
    expect(entry.digits).toBe('1357');
    act(() => entry.clear());
    type('2');
    expect(entry.digits).toBe('2');
  });

  it('takes pad keys, hands other keys to the page, and clears the error on any key', () => {
    const onAction = vi.fn();
    mount({ onAction });
    act(() => entry.setError('Incorrect PIN.'));
    act(() => entry.press('4'));
    expect(entry.error).toBeNull();
    act(() => entry.setError('Incorrect PIN.'));
    type('Enter');
    expect(entry.error).toBeNull();
    act(() => entry.press('fingerprint'));
    expect(onAction).toHaveBeenCalledWith('fingerprint', '4');
    act(() => entry.press('delete'));
    expect(entry.digits).toBe('');
  });

  it('does nothing while blocked, not even clearing the error', () => {
    const onSubmit = vi.fn();
    mount({ blocked: true, onSubmit });
    act(() => entry.setError('Too many attempts.'));
    type('1', '2', '3', '4');
    act(() => entry.press('5'));
    expect([entry.digits, entry.error, onSubmit.mock.calls.length]).toEqual(['', 'Too many attempts.', 0]);
  });

  it('leaves keys typed into a text field alone', () => {
    mount({});
    const input = document.body.appendChild(document.createElement('input'));
    act(() => {
      input.dispatchEvent(new KeyboardEvent('keydown', { key: '1', bubbles: true }));
    });
    expect(entry.digits).toBe('');
    input.remove();
  });
});
