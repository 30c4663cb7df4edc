// Quick picks: the branch's everyday products, one tap to add.
import { useQuery } from '@tanstack/react-query';
import { Icon } from '../../components/ui';
import { api } from '../../lib/api/api';
import type { DepartmentStyle } from '../../lib/cart';
import type { QuickPick } from '../../lib/records';
import { koboText } from '../../utils/format/money';
import { packLabel } from './counterTexts';

export type { QuickPick } from '../../lib/records';

export const QUICK_PICKS_FRESH_MS = 21_600_000;

export function useQuickPicks(branchId: string, online: boolean) {
  return useQuery({
    queryKey: ['quick-add', branchId],
    queryFn: () => api.listQuickAdd(),
    enabled: online,
    staleTime: QUICK_PICKS_FRESH_MS,
  });
}

export function quickPickName(p: QuickPick, onDuty: boolean): string {
  const pack = packLabel(p);
  let text = `Add ${p.name} ${pack.toLowerCase()}, ${koboText(p.unitPriceKobo)}`;
  if (p.schedule === 'pom')
    text += onDuty ? ', prescription only' : ', prescription only: locked, no pharmacist on duty';
  return text;
}

export function QuickPickTiles({
  picks,
  styles,
  onDuty,
  onAdd,
}: {
  picks: readonly QuickPick[];
  styles: Record<string, DepartmentStyle>;
  onDuty: boolean;
  onAdd: (pick: QuickPick) => void;
}) {
  return (
    <div className="quick-picks">
      {picks.map((p) => (
        <button
          key={p.packId}
          type="button"
          className="quick-pick"
          aria-label={quickPickName(p, onDuty)}
          onClick={() => onAdd(p)}
        >
          <span className="dept-dot" style={{ color: styles[p.department]?.ink }} aria-hidden="true">
            ●
          </span>
          <span className="quick-pick-text">
            <strong>
              {p.name}
              {p.schedule === 'pom' && <span className="line-tag line-tag-rx">Rx</span>}
            </strong>
            <span>
              {koboText(p.unitPriceKobo)} · {packLabel(p)}
            </span>
          </span>
          {p.schedule === 'pom' && !onDuty && <Icon name="lock" size={16} />}
        </button>
      ))}
    </div>
  );
}
