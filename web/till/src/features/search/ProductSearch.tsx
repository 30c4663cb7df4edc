// The search box of the counter: typing lists products, Enter takes a scanned
// barcode or element string (or the active row), and a scanner's burst ends in
// exactly one product.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useCallback, useDeferredValue, useEffect, useId, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import { flushSync } from 'react-dom';
import { Icon, modalOver, Pill, whenNoModalOver } from '../../components/ui';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import { askOrOffline } from '../../lib/api/offlineFallback';
import { parseGs1, searchOffline, type SearchResult } from '../../lib/catalogue';
import { carriedScan, dropCarriedScan } from '../../lib/catalogue/carriedScan';
import type { PickSource, ProductSearchProps } from '../../lib/catalogue/searchField';
import { useAuth } from '../../lib/session';
import { stockText, unitName } from '../../utils/format/counterFormat';
import { priceText } from '../../utils/format/money';
import { elsewhereText, nameWithStrength, scheduleShort } from '../../utils/format/productLabels';
import './search.css';

export type { PickSource, ProductSearchProps } from '../../lib/catalogue/searchField';

const REFERENCE = /^(?:SH-[a-z0-9]+-\d+|TO-\d+)$/i;
const CLOSE_AFTER_BLUR_MS = 150;

const asResults = (answer: unknown): SearchResult[] => (Array.isArray(answer) ? (answer as SearchResult[]) : []);
const search = (search: string, branchId: string | undefined, offlineBranch: string, limit: number) =>
  askOrOffline(
    async () => asResults(await api.searchProducts({ search, branchId, limit })),
    () => searchOffline(offlineBranch, search, limit),
  );

function setRef<T>(ref: Ref<T> | undefined, value: T | null) {
  if (typeof ref === 'function') ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

// The text the lookup sends for a GTIN: without its padding zeros when a real GTIN remains.
function barcodeSearchText(gtin: string): string {
  const bare = gtin.replace(/^0+/, '');
  return /^\d{8,13}$/.test(bare) ? bare : gtin;
}

function priceLine(product: SearchResult): string {
  const pack = (product.packs ?? []).find((p) => p.canSell && typeof p.price?.priceKobo === 'number');
  return pack ? `${priceText(pack.price?.priceKobo ?? 0)} / ${unitName(pack.name, 1)}` : 'No price';
}

function stockLine(product: SearchResult): string {
  return product.availableUnits > 0 ? `${stockText(product, product.availableUnits)} here` : 'None here';
}

interface RowProps {
  product: SearchResult;
  counter: boolean;
  pomLocked: boolean;
  controlledNeedsRx: boolean;
}

function ResultRow({ product, counter, pomLocked, controlledNeedsRx }: RowProps) {
  const needsRx = product.schedule === 'cd' && controlledNeedsRx;
  const locked = product.schedule === 'pom' && pomLocked;
  const details = [product.brand, scheduleShort(product.schedule), product.status === 'discontinued' && 'Discontinued']
    .filter(Boolean)
    .join(' · ');
  const elsewhere = elsewhereText(product as Parameters<typeof elsewhereText>[0]);
  return (
    <>
      <span className="product-row-main">
        <span className="product-row-name">
          {nameWithStrength(product)}{' '}
          <span className="product-row-form">{String(product.form ?? '').toLowerCase()}</span>
        </span>
        {details && <span className="product-row-details">{details}</span>}
      </span>
      {counter && !needsRx ? (
        <span className="product-row-side">
          {locked && (
            <Pill tone="warning">
              <Icon name="lock" size={14} /> No pharmacist on duty
            </Pill>
          )}
          <span className="product-row-price">{priceLine(product)}</span>
          <Pill tone={product.availableUnits > 0 ? 'success' : 'neutral'}>{stockLine(product)}</Pill>
          {elsewhere && <Pill tone="info">{elsewhere}</Pill>}
          {/* only where another branch has it: "none at your branches" stands alone */}
          {elsewhere && !!product.elsewhere && <span className="product-row-network">Find in network</span>}
        </span>
      ) : (
        <span className="product-row-side product-row-stacked">
          <span className="product-row-price">{needsRx ? 'Prescription required' : priceLine(product)}</span>
          <span className="product-row-stock">{needsRx ? 'Dispensed from the queue' : stockLine(product)}</span>
        </span>
      )}
    </>
  );
}

export function ProductSearch({
  onPick,
  branchId,
  placeholder = 'Search or scan a product',
  autoFocus,
  controlledNeedsRx = false,
  pomLocked = false,
  counter = false,
  inputRef,
  shortcut,
  takesCarriedScan,
  onUnknownBarcode,
  onReference,
  onScanning,
  addon,
}: ProductSearchProps) {
  const sessionBranch = useAuth().session?.branch?.id;
  const offlineBranch = branchId ?? sessionBranch ?? '';
  // A scan carried from the receipt page: a barcode is taken as the field
  // opens, any other text waits in the field for its Enter.
  const [carried] = useState(() => {
    const text = takesCarriedScan ? carriedScan() : null;
    return { text, gtin: text === null ? null : parseGs1(text).gtin };
  });
  const carriedTaken = useRef(false);
  const [text, setText] = useState(carried.gtin === null ? (carried.text ?? '') : '');
  const [wantsList, setWantsList] = useState(carried.text !== null && carried.gtin === null);
  const [active, setActive] = useState(0);
  const [barcodeNote, setBarcodeNote] = useState<string | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const listId = useId();
  const input = useRef<HTMLInputElement | null>(null);
  const attach = useCallback(
    (el: HTMLInputElement | null) => {
      input.current = el;
      setRef(inputRef, el);
    },
    [inputRef],
  );
  // Scanned codes whose answers are still to be handed over, in the order they were taken.
  const scans = useRef<Promise<void>>(Promise.resolve());
  const inFlight = useRef(0);
  const reportScanning = useRef(onScanning);
  useEffect(() => {
    reportScanning.current = onScanning;
  });
  const scanLanded = () => {
    inFlight.current -= 1;
    if (inFlight.current === 0 && mounted.current) reportScanning.current?.(false);
  };
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const queryText = useDeferredValue(text.trim());
  const listSearch = queryText.length >= 2 && parseGs1(queryText).gtin === null;
  const found = useQuery({
    queryKey: ['product-search', queryText, branchId],
    queryFn: () => search(queryText, branchId, offlineBranch, 10),
    enabled: listSearch,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const rows = listSearch && !found.isError ? (found.data ?? []) : [];
  const open = wantsList && listSearch && (rows.length > 0 || (found.isSuccess && !found.isPlaceholderData));

  const [shownQuery, setShownQuery] = useState(queryText);
  if (shownQuery !== queryText) {
    setShownQuery(queryText);
    setActive(0);
  }

  useEffect(() => () => clearTimeout(blurTimer.current), []);

  const finish = () => {
    setText('');
    setWantsList(false);
  };
  const pick = (product: SearchResult, source: PickSource) => {
    finish();
    onPick(product, source);
  };

  async function lookUpBarcode(gtin: string): Promise<SearchResult[]> {
    try {
      return await search(barcodeSearchText(gtin), branchId, offlineBranch, 2);
    } catch (error) {
      if (!(error instanceof ApiError)) throw error;
      return [];
    }
  }

  // An answer waits while a dialog is open over the field, so nothing changes
  // under it; each is handed over at once, so a dialog it opens is there for the next.
  // The last landing is told in the same rendering as its line, so the sale is never seen without both.
  function handOver(gtin: string, answers: SearchResult[]) {
    if (!mounted.current) return;
    flushSync(() => {
      if (answers.length === 1) onPick(answers[0], 'scan');
      else if (answers.length === 0 && onUnknownBarcode) onUnknownBarcode(gtin);
      else setBarcodeNote(`No product has the barcode ${gtin}. Search by name, or add the product.`);
      scanLanded();
    });
  }

  // The code is taken and the field cleared at Enter: the next burst starts
  // on an empty field, and a second Enter finds nothing to add.
  function takeScan(gtin: string) {
    finish();
    queueScan(gtin);
  }

  function queueScan(gtin: string) {
    inFlight.current += 1;
    if (inFlight.current === 1) reportScanning.current?.(true);
    const answer = lookUpBarcode(gtin);
    const next = scans.current.then(async () => {
      const answers = await answer;
      await whenNoModalOver(input.current);
      handOver(gtin, answers);
    });
    // A failure that is not the API's still reaches the page's error reporter; the next scan goes on.
    scans.current = next.catch((error: unknown) => {
      scanLanded();
      queueMicrotask(() => {
        throw error;
      });
    });
  }

  useEffect(() => {
    if (!takesCarriedScan || carriedTaken.current) return;
    carriedTaken.current = true;
    dropCarriedScan();
    if (carried.gtin !== null) queueScan(carried.gtin);
    // once, when the field first shows
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  function enter() {
    // Under an open dialog the field takes nothing: a scan there must not change the sale.
    if (modalOver(input.current)) return;
    const typed = text.trim();
    if (onReference && REFERENCE.test(typed)) {
      finish();
      onReference(typed.toUpperCase());
      return;
    }
    const gtin = parseGs1(typed).gtin;
    if (gtin !== null) {
      takeScan(gtin);
      return;
    }
    const row = open ? rows[active] : undefined;
    if (row) pick(row, 'search');
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((at) => Math.max(0, Math.min(rows.length - 1, at + step)));
    } else if (event.key === 'Escape') {
      setWantsList(false);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      enter();
    }
  }

  const activeId = open && rows[active] ? `${listId}-${active}` : undefined;
  return (
    <div className={counter ? 'product-search product-search-counter' : 'product-search'}>
      <div className="search-box product-search-field">
        <Icon name="search" size={22} />
        <input
          ref={attach}
          className="search-input"
          type="text"
          role="combobox"
          aria-label={placeholder}
          aria-expanded={open}
          aria-controls={listId}
          aria-autocomplete="list"
          aria-activedescendant={activeId}
          autoComplete="off"
          spellCheck={false}
          autoFocus={autoFocus}
          placeholder={placeholder}
          value={text}
          onChange={(e) => {
            setText(e.currentTarget.value);
            setWantsList(true);
            setBarcodeNote(null);
          }}
          onFocus={() => {
            clearTimeout(blurTimer.current);
            setWantsList(true);
          }}
          onBlur={() => {
            blurTimer.current = setTimeout(() => setWantsList(false), CLOSE_AFTER_BLUR_MS);
          }}
          onKeyDown={onKeyDown}
        />
        {addon}
        {shortcut && <kbd className="product-search-key">{shortcut}</kbd>}
      </div>
      {barcodeNote && (
        <p className="product-search-note" role="status">
          {barcodeNote}
        </p>
      )}
      <div id={listId} role="listbox" aria-label="Products" className="product-search-list" hidden={!open}>
        {open && rows.length === 0 && (
          <p className="product-search-empty">
            No product matches “{queryText}”. Check the spelling, or scan the barcode.
          </p>
        )}
        {open &&
          rows.map((product, i) => (
            <div
              key={product.id}
              id={`${listId}-${i}`}
              role="option"
              aria-selected={i === active}
              className={[
                'product-row',
                i === active && 'product-row-active',
                product.schedule === 'pom' && pomLocked && 'product-row-locked',
              ]
                .filter(Boolean)
                .join(' ')}
              onMouseDown={(e) => e.preventDefault()}
              onMouseEnter={() => setActive(i)}
              onClick={() => pick(product, 'search')}
            >
              <ResultRow
                product={product}
                counter={counter}
                pomLocked={pomLocked}
                controlledNeedsRx={controlledNeedsRx}
              />
            </div>
          ))}
      </div>
    </div>
  );
}
