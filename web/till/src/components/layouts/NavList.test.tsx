import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { COMMUNITY_MENU, type NavItem } from '../../lib/navigation/menus';
import { NavList } from './NavList';

const item = (label: string) => COMMUNITY_MENU.find((i) => i.label === label)!;
// Referrals needs the network feature, which the compiled-in product leaves
// off; the list itself shows whatever items it is given.
const ITEMS: NavItem[] = [
  item('Point of Sale'),
  item('Prescriptions'),
  item('Referrals'),
  item('Approvals'),
  item('End of Day'),
];
afterEach(cleanup);

const COUNTS = { '/prescriptions': 2, '/approvals': 3, '/end-of-day': 4, '/network/referrals': 9 };

function list(path: string, locked: string[] = []) {
  return render(
    <MemoryRouter>
      <NavList items={ITEMS} path={path} counts={COUNTS} locked={new Set(locked)} />
    </MemoryRouter>,
  );
}

describe('the menu’s badges and plan marks', () => {
  it('labels an item with its pending count and sums a closed section', () => {
    list('/pos');
    const prescriptions = screen.getByRole('link', { name: 'Prescriptions, 2 pending' });
    expect(prescriptions.querySelector('.nav-badge')?.textContent).toBe('2');
    expect(screen.getByRole('link', { name: 'Point of Sale' }).querySelector('.nav-badge')).toBeNull();
    const manage = screen.getByRole('button', { name: 'Manage, 7 pending' });
    expect(manage.getAttribute('aria-expanded')).toBe('false');
    expect(manage.querySelector('.nav-badge')?.textContent).toBe('7');
    // an open section shows its items' badges, not the sum
    fireEvent.click(manage);
    const opened = screen.getByRole('button', { name: 'Manage' });
    expect(opened.querySelector('.nav-badge')).toBeNull();
    screen.getByRole('link', { name: 'Approvals, 3 pending' });
    screen.getByRole('link', { name: 'End of Day, 4 pending' });
  });

  it('leads an item the plan leaves out to the plan page, without its count', () => {
    list('/network/referrals', ['network']);
    const referrals = screen.getByRole('link', { name: 'Referrals, not in your plan' });
    expect(referrals.getAttribute('href')).toBe(
      '/settings/plan/not-included?feature=network&from=%2Fnetwork%2Freferrals',
    );
    expect(referrals.querySelector('.nav-badge')).toBeNull();
    // a closed section does not count what the plan leaves out
    fireEvent.click(screen.getByRole('button', { name: 'Network' }));
    screen.getByRole('button', { name: 'Network' });
  });

  it('shows an item in the plan with its count', () => {
    list('/pos');
    fireEvent.click(screen.getByRole('button', { name: 'Network, 9 pending' }));
    expect(screen.getByRole('link', { name: 'Referrals, 9 pending' }).getAttribute('href')).toBe('/network/referrals');
  });
});
