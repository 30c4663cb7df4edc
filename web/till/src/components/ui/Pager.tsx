import { Button } from './Button';

/** Page numbers to show: 1, the last, and those within one of the current; null marks a gap. */
export function pagerItems(page: number, pages: number): (number | null)[] {
  const out: (number | null)[] = [];
  for (let n = 1; n <= pages; n += 1) {
    if (n === 1 || n === pages || Math.abs(n - page) <= 1) out.push(n);
    else if (out[out.length - 1] !== null) out.push(null);
  }
  return out;
}

export function Pager({
  page,
  pageSize,
  total,
  rows,
  onPage,
}: {
  page: number;
  pageSize: number;
  total: number;
  rows: number;
  onPage: (page: number) => void;
}) {
  const pages = Math.max(1, Math.ceil(total / pageSize));
  return (
    <nav className="pager" aria-label="Pages">
      <p className="pager-count">
        Showing: <strong>{rows}</strong> out of <strong>{total}</strong> results
      </p>
      <div className="pager-pages">
        <Button variant="ghost" size="sm" icon="chevronLeft" disabled={page <= 1} onClick={() => onPage(page - 1)}>
          Prev
        </Button>
        {pagerItems(page, pages).map((n, i) =>
          n === null ? (
            <span key={`gap-${i}`} className="pager-gap">
              …
            </span>
          ) : (
            <button
              key={n}
              type="button"
              className={n === page ? 'pager-page pager-current' : 'pager-page'}
              aria-current={n === page ? 'page' : undefined}
              onClick={() => onPage(n)}
            >
              {n}
            </button>
          ),
        )}
        <Button variant="ghost" size="sm" disabled={page >= pages} onClick={() => onPage(page + 1)}>
          Next
        </Button>
      </div>
    </nav>
  );
}
