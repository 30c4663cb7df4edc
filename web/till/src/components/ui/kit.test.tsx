import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { Alert, type AlertTone } from './Alert';
import { CodeInput } from './CodeInput';
import { Dialog } from './Dialog';
import { Icon, ICON_NAMES } from './Icon';
import { LoadError } from './LoadError';
import { Logo } from './Logo';
import { pagerItems } from './Pager';
import { PaymentMethodChoice } from './PaymentMethodChoice';
import { Popover } from './Popover';
import { Tabs } from './Tabs';
import { TextField } from './TextField';

afterEach(cleanup);

describe('Icon', () => {
  it('draws each of the 58 names as a hidden 24 × 24 outline', () => {
    expect(ICON_NAMES).toHaveLength(58);
    const { container } = render(
      <>
        {ICON_NAMES.map((name) => (
          <Icon key={name} name={name} />
        ))}
      </>,
    );
    const svgs = container.querySelectorAll('svg');
    expect(svgs).toHaveLength(58);
    for (const svg of svgs) {
      expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
      expect(svg.getAttribute('aria-hidden')).toBe('true');
      expect(svg.getAttribute('stroke-width')).toBe('1.6');
      expect(svg.getAttribute('stroke-linecap')).toBe('round');
      expect(svg.getAttribute('stroke-linejoin')).toBe('round');
      expect(svg.getAttribute('width')).toBe('16');
    }
  });
});

describe('Logo', () => {
  it.each([
    [16, 151],
    [18, 170],
    [24, 227],
  ])('at height %i is %i wide', (height, width) => {
    render(<Logo height={height} />);
    const img = screen.getByRole('img', { name: 'Quillon Pharmacy' });
    expect(img.getAttribute('src')).toBe('/logo.svg');
    expect(img.getAttribute('width')).toBe(String(width));
  });
});

describe('Alert', () => {
  it.each<[AlertTone, string]>([
    ['danger', 'alert'],
    ['warning', 'status'],
    ['success', 'status'],
    ['info', 'status'],
  ])('%s has role %s', (tone, role) => {
    render(<Alert tone={tone} title="T" />);
    expect(screen.getByRole(role).textContent).toBe('T');
  });
});

describe('LoadError', () => {
  it.each([
    [
      { code: 'offline', message: 'No internet connection' },
      'Offline',
      'This list needs the connection to load the first time. Sales and dispensing keep working offline and sync when back online.',
    ],
    [{ code: 'server', message: 'Server down' }, 'Not loaded', 'Server down'],
    [{ code: 'server', message: '' }, 'Not loaded', 'Load failed.'],
    [null, 'Not loaded', 'Load failed.'],
  ])('%o shows %s', (error, title, body) => {
    const { container } = render(<LoadError error={error} />);
    expect(container.querySelector('.load-error-title')?.textContent).toBe(title);
    expect(container.querySelector('.load-error-body')?.textContent).toBe(body);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    [
      { code: 'not_in_plan', message: 'HMO claims are in the Chain plan.', details: { feature: 'hmo' } },
      'HMO claims are in the Chain plan.',
      '/settings/plan/not-included?feature=hmo&from=%2F',
    ],
    [{ code: 'not_in_plan', message: '' }, 'Your plan doesn’t include this.', '/settings/plan/not-included?from=%2F'],
  ])('shows the plan notice, not the load error, for a plan error %o', (error, body, href) => {
    const { container } = render(<LoadError error={error} onRetry={() => {}} />);
    expect(container.querySelector('.load-error-title')?.textContent).toBe('Not in your plan');
    expect(container.querySelector('.load-error-body')?.textContent).toBe(body);
    expect(screen.getByRole('link', { name: 'See Plans' }).getAttribute('href')).toBe(href);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('offers Try Again when it can retry', () => {
    let tries = 0;
    render(<LoadError error={{ code: 'offline' }} onRetry={() => (tries += 1)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Try Again' }));
    expect(tries).toBe(1);
  });
});

describe('pagerItems', () => {
  it.each([
    [1, 1, [1]],
    [1, 5, [1, 2, null, 5]],
    [3, 5, [1, 2, 3, 4, 5]],
    [5, 10, [1, null, 4, 5, 6, null, 10]],
    [10, 10, [1, null, 9, 10]],
  ])('page %i of %i', (page, pages, items) => {
    expect(pagerItems(page, pages)).toEqual(items);
  });
});

describe('CodeInput', () => {
  it('drops non-digits and stops at its length', () => {
    const seen: string[] = [];
    render(<CodeInput label="code" value="" onChange={(v) => seen.push(v)} />);
    fireEvent.change(screen.getByLabelText('code'), { target: { value: '1a2 3-4567' } });
    expect(seen).toEqual(['123456']);
  });
});

function Field({ fill }: { fill?: string }) {
  const [value, setValue] = useState('');
  return <TextField label="Name" value={value} onValueChange={setValue} fillText={fill} suggestions={['tablets']} />;
}

describe('TextField', () => {
  it('takes its fill text on Tab or the right arrow while empty, and appends a chip', () => {
    render(<Field fill="Paracetamol" />);
    const input = screen.getByLabelText('Name') as HTMLInputElement;
    fireEvent.keyDown(input, { key: 'ArrowRight' });
    expect(input.value).toBe('Paracetamol');
    fireEvent.click(screen.getByRole('button', { name: 'tablets' }));
    expect(input.value).toBe('Paracetamol tablets');
  });
});

function DialogHarness({ inner }: { inner?: boolean }) {
  const [open, setOpen] = useState(false);
  const [innerOpen, setInnerOpen] = useState(inner === true);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <Dialog open={open} onClose={() => setOpen(false)} title="Choose" footer={<button>OK</button>}>
        <input aria-label="Amount" />
        <Popover label="Details">
          <p>More</p>
        </Popover>
      </Dialog>
      <Dialog open={open && innerOpen} onClose={() => setInnerOpen(false)} title="Confirm" />
    </>
  );
}

describe('Dialog', () => {
  it('takes focus to its first field and gives it back on Escape and on a scrim press', () => {
    render(<DialogHarness />);
    const opener = screen.getByRole('button', { name: 'Open' });
    for (const close of ['escape', 'scrim'] as const) {
      act(() => opener.focus());
      fireEvent.click(opener);
      const dialog = screen.getByRole('dialog', { name: 'Choose' });
      expect(dialog.getAttribute('aria-modal')).toBe('true');
      expect(document.activeElement).toBe(screen.getByLabelText('Amount'));
      if (close === 'escape') fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      else fireEvent.mouseDown(dialog.parentElement!);
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(document.activeElement).toBe(opener);
    }
  });

  it('closes on Escape wherever the focus went, the newest layer first, an open popover before its dialog', () => {
    render(<DialogHarness inner />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    // the control that had the focus went away: the focus is on the page
    act(() => (document.activeElement as HTMLElement).blur());
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Confirm' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Choose' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Details' }));
    fireEvent.keyDown(screen.getByText('More'), { key: 'Escape' });
    expect(screen.queryByText('More')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Choose' })).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps a press inside open', () => {
    render(<DialogHarness />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    fireEvent.mouseDown(screen.getByLabelText('Amount'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();
  });
});

describe('the arrow keys of a choice', () => {
  const methods = [
    { value: 'cash', label: 'Cash', icon: 'cash' },
    { value: 'card', label: 'Card', icon: 'card' },
    { value: 'split', label: 'Split', icon: 'split' },
  ] as const;
  function Methods() {
    const [value, setValue] = useState<string>('cash');
    return (
      <PaymentMethodChoice
        options={methods}
        value={value}
        onChange={setValue}
        iconSize={20}
        aria-label="Payment method"
      />
    );
  }
  function Sections() {
    const [value, setValue] = useState('cash');
    const tabs = methods.map(({ value, label }) => ({ value, label }));
    return <Tabs tabs={tabs} value={value} onChange={setValue} label="Sections" />;
  }
  it.each([
    {
      choice: 'payment method',
      view: <Methods />,
      role: 'radio' as const,
      state: 'aria-checked',
      keys: ['ArrowLeft'],
      at: 'Split',
    },
    {
      choice: 'payment method',
      view: <Methods />,
      role: 'radio' as const,
      state: 'aria-checked',
      keys: ['ArrowDown', 'ArrowUp', 'ArrowUp'],
      at: 'Split',
    },
    {
      choice: 'tab',
      view: <Sections />,
      role: 'tab' as const,
      state: 'aria-selected',
      keys: ['ArrowRight', 'ArrowRight', 'ArrowRight'],
      at: 'Cash',
    },
    {
      choice: 'tab',
      view: <Sections />,
      role: 'tab' as const,
      state: 'aria-selected',
      keys: ['ArrowDown'],
      at: 'Cash',
    },
  ])('a $choice after $keys wraps to $at, chosen and focused', ({ view, role, state, keys, at }) => {
    render(view);
    const first = screen.getByRole(role, { name: 'Cash' });
    first.focus();
    for (const key of keys) fireEvent.keyDown(document.activeElement ?? first, { key });
    const chosen = screen.getByRole(role, { name: at });
    expect(chosen.getAttribute(state)).toBe('true');
    expect(document.activeElement).toBe(chosen);
    expect(screen.getAllByRole(role).filter((b) => b.tabIndex === 0)).toEqual([chosen]);
  });
});
