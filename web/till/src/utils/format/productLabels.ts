// Short labels of products and branches.

export const nameWithStrength = (product: { genericName: string; strength: string }) =>
  `${product.genericName} ${product.strength}`;

export const SCHEDULE_LABELS = {
  otc: { short: 'OTC', long: 'Over the counter (OTC)' },
  pom: { short: 'POM', long: 'Prescription only (POM)' },
  cd: { short: 'CD', long: 'Controlled drug (CD)' },
} as const;

export type Schedule = keyof typeof SCHEDULE_LABELS;

export const scheduleShort = (schedule: Schedule) => SCHEDULE_LABELS[schedule].short;
export const scheduleLong = (schedule: Schedule) => SCHEDULE_LABELS[schedule].long;

export const shortBranchName = (name: string) => name.replace(/\s+branch$/i, '').trim();

export function elsewhereText(product: {
  elsewhere?: { bucketLabel: string; branchName: string } | null;
  otherBranches?: boolean;
}): string | undefined {
  if (product.elsewhere) return `${product.elsewhere.bucketLabel} at ${shortBranchName(product.elsewhere.branchName)}`;
  if (product.otherBranches) return 'none at your branches';
  return undefined;
}
