// Texts of the dialogs that ask the server: manager approval, not-in-stock,
// referral and quick add.
import { ApiError } from '../../lib/api/apiError';
import type { NetworkAnswer, OtherBranch } from '../../lib/records';
import { koboText, wholeNairaText } from '../../utils/format/money';
import { parseNaira } from '../../utils/format/naira';

export type ApprovalAction = 'shift_difference' | 'discount' | 'refund' | 'price';

export const ACTION_WORDS: Record<ApprovalAction, string> = {
  shift_difference: 'the cash difference',
  discount: 'the discount',
  refund: 'the refund',
  price: 'the price',
};

const ROLE_WORDS: Record<string, string> = {
  branch_manager: 'branch manager',
  area_manager: 'area manager',
  regional_manager: 'regional manager',
  superintendent: 'owner',
  pharmacist: 'pharmacist',
  technician: 'technician',
  cashier: 'cashier',
};
export const MANAGER_ROLES = ['branch_manager', 'area_manager', 'regional_manager', 'superintendent'];

export const roleWord = (role: string) => ROLE_WORDS[role] ?? role.replace(/_/g, ' ');

export function approvalIntro(action: ApprovalAction, amountKobo: number, roles?: readonly string[]): string {
  let text = `A manager approves ${ACTION_WORDS[action]} of ${koboText(amountKobo)} on this till with their PIN. You stay signed in.`;
  if (roles && roles.length > 0) text += ` Approvers: ${roles.map(roleWord).join(', ')}.`;
  return text;
}

export interface Approver {
  name: string;
  role: string;
  here: boolean;
}

export function nobodyHereText(
  action: ApprovalAction,
  roles: readonly string[] | undefined,
  approvers: readonly Approver[] | undefined,
): string | null {
  if (!approvers || approvers.length === 0 || approvers.some((a) => a.here)) return null;
  if (roles && !roles.every((r) => MANAGER_ROLES.includes(r))) return null;
  const named = approvers
    .slice(0, 3)
    .map((a) => `${a.name} (${roleWord(a.role)})`)
    .join(', ');
  return `No one at this branch can approve this amount. ${named} can, with their PIN on this till: ${ACTION_WORDS[action]} waits until one of them is here.`;
}

const attemptsLeftOf = (error: ApiError): number | undefined => {
  const d = error.details as { attemptsLeft?: unknown } | undefined;
  return typeof d?.attemptsLeft === 'number' ? d.attemptsLeft : undefined;
};

export function badPinText(error: ApiError): string {
  const n = attemptsLeftOf(error);
  if (n === undefined) return 'Incorrect PIN.';
  return `Incorrect PIN. ${n} ${n === 1 ? 'attempt' : 'attempts'} remaining before lockout.`;
}

export function pinErrorText(error: unknown): string {
  if (error instanceof ApiError && error.code === 'bad_pin') return badPinText(error);
  return error instanceof Error && error.message ? error.message : 'Action failed. Try again.';
}

export const isPin = (pin: string) => /^\d{4,6}$/.test(pin);
export const pinDigits = (text: string) => text.replace(/\D/g, '').slice(0, 6);
/** The first word of a name as written, titles included ("Dr’s PIN" for Dr Bayo Ade). */
const firstWord = (name: string) => name.trim().split(/\s+/)[0];
export const pinLabel = (name: string) => `${firstWord(name)}’s PIN`;

export function phoneText(phone: string): string {
  let digits = phone.replace(/\D/g, '');
  if (digits.startsWith('234')) digits = `0${digits.slice(3)}`;
  if (digits.length !== 11) return phone;
  return `${digits.slice(0, 4)} ${digits.slice(4, 7)} ${digits.slice(7)}`;
}

export type { NetworkAnswer, OtherBranch };

export const branchTitle = (b: OtherBranch) => (b.distanceKm != null ? `${b.name} · ${b.distanceKm} km` : b.name);

export const untilText = (openUntil: string) => (openUntil === '24:00' ? 'midnight' : openUntil);

export function branchDetail(b: OtherBranch): string {
  const parts = [`Has ${b.bucketLabel}`];
  parts.push(b.openUntil ? `open until ${untilText(b.openUntil)}` : b.openNow ? 'open' : 'closed now');
  if (b.phone) parts.push(phoneText(b.phone));
  return parts.join(' · ');
}

export function networkLine(n: NetworkAnswer): { text: string; searchable: boolean } {
  if (n.status === 'ok' && n.count > 0) {
    const parts = [n.count === 1 ? '1 pharmacy nearby has it' : `${n.count} pharmacies nearby have it`];
    if (n.nearestKm != null) parts.push(`nearest ${n.nearestKm} km`);
    if (n.lowestPriceKobo != null) parts.push(`from ${wholeNairaText(n.lowestPriceKobo)}`);
    return { text: parts.join(' · '), searchable: true };
  }
  if (n.status === 'ok')
    return { text: 'No pharmacy nearby has it now · Find in Network searches further', searchable: true };
  const fixed: Record<string, string> = {
    not_member: 'Your business isn’t on the network · the owner joins it in Settings › Network',
    not_sharing: 'Network search is off for your business · the owner turns it on in Business and branches',
    search_off: 'Network search is off for your business · the owner turns it on in Business and branches',
    not_in_catalogue: 'Not matched to the Halvern catalogue yet · contact Halvern to link it',
  };
  return { text: fixed[n.status] ?? 'Controlled drugs never go through the network', searchable: false };
}

export const referralMax = (bucket: string) => (bucket === '1_10' ? 10 : bucket === '11_50' ? 50 : 1000);

/** "{m}:{ss}" of the whole seconds left, rounded up; null when none are left. */
export function undoLeftText(undoUntil: string, now: number): string | null {
  const seconds = Math.ceil((Date.parse(undoUntil) - now) / 1000);
  if (!(seconds > 0)) return null;
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export interface QuickAddForm {
  online: boolean;
  name: string;
  department: string | null;
  price: string;
  manager: { name: string } | null;
  pin: string;
}

export function quickAddMissing(f: QuickAddForm): string | null {
  if (!f.online) return 'Quick add needs a connection.';
  if (f.name.trim().length < 2) return 'Enter the product name as on the pack.';
  if (!f.department) return 'Select a department.';
  const price = parseNaira(f.price);
  if (!(Number.isFinite(price) && price > 0)) return 'Enter the price.';
  if (!f.manager) return 'Select the manager approving the price.';
  if (!isPin(f.pin)) return `Ask ${f.manager.name ? firstWord(f.manager.name) : 'the manager'} to enter their PIN.`;
  return null;
}

export const TAX_LABELS: Record<string, string> = { exempt: 'VAT exempt', vat_7_5: 'VAT 7.5%' };

export function taxHint(departmentLabel: string, taxCode: string | null | undefined): string {
  const tax = taxCode
    ? `${TAX_LABELS[taxCode] ?? taxCode} (${departmentLabel.toLowerCase()} usual)`
    : 'chosen on the product';
  return `Tax: ${tax}. Change it later on the product.`;
}
