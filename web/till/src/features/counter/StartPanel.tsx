// An empty sale: where to start, and the quick picks when the server has them.
import type { DepartmentKey, DepartmentStyle } from '../../lib/cart';
import { QuickPickTiles, type QuickPick } from './QuickPicks';

export function StartPanel({
  tiles,
  departments,
  styles,
  onDuty,
  onAdd,
}: {
  tiles: QuickPick[] | null;
  departments: DepartmentKey[];
  styles: Record<DepartmentKey, DepartmentStyle>;
  onDuty: boolean;
  onAdd: (pick: QuickPick) => void;
}) {
  return (
    <div className="start-panel">
      <p className="start-title">
        Scan or search to start
        {tiles &&
          departments.map((d) => (
            <span key={d} className="start-dept">
              {' · '}
              <span style={{ color: styles[d].ink }} aria-hidden="true">
                ●
              </span>{' '}
              {styles[d].label.toLowerCase()}
            </span>
          ))}
      </p>
      {tiles && (
        <>
          <h2 className="section-title">Quick picks</h2>
          <QuickPickTiles picks={tiles} styles={styles} onDuty={onDuty} onAdd={onAdd} />
        </>
      )}
    </div>
  );
}
