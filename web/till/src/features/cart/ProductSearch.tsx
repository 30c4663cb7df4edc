// The search box of the counter: typing lists products, Enter takes a scanned
// barcode or element string (or the active row), and a scanner's burst ends in
// exactly one product.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useDeferredValue, useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { Icon, Pill } from '../../components/ui';
import { api } from '../../lib/api/api';
import { ApiError } from '../../lib/api/apiError';
import { parseGs1, searchOffline, type SearchResult } from '../../lib/catalogue';
import { carriedScan, dropCarriedScan } from '../../lib/catalogue/carriedScan';
import type { PickSource, ProductSearchProps } from '../../lib/catalogue/searchField';
import { useAuth } from '../../lib/session';
import { stockText, unitName } from '../../utils/format/counterFormat';
import { priceText } from '../../utils/format/money';
import { elsewhereText, nameWithStrength, scheduleShort } from '../../utils/format/productLabels';
import './cart.css';

export type { PickSource, ProductSearchProps } from '../../lib/catalogue/searchField';

const REFERENCE = /^(?:SH-[a-z0-9]+-\d+|TO-\d+)$/i;
const CLOSE_AFTER_BLUR_MS = 150;

const asResults = (answer: unknown): SearchResult[] => (Array.isArray(answer) ? (answer as SearchResult[]) : []);
const isOffline = (error: unknown) => error instanceof ApiError && error.code === 'offline';

async function search(search: string, branchId: string | undefined, offlineBranch: string, limit: number) {
  try {
    return asResults(await api.searchProducts({ search, branchId, limit }));
  } catch (error) {
    if (isOffline(error)) return searchOffline(offlineBranch, search, limit);
    throw error;
  }
}

// The text the lookup sends for a GTIN: without its padding zeros when a real GTIN remains.
function barcodeSearchText(gtin: string): string {
  const bare = gtin.replace(/^0+/, '');
  return /^\d{8,13}$/.test(bare) ? bare : gtin;
}

function priceLine(product: SearchResult): string {
  const pack = (product.packs ?? []).find((p) => p.canSell && typeof p.price?.priceKobo === 'number');
  return pack ? `${priceText(pack.price.priceKobo)} / ${unitName(pack.name, 1)}` : 'No price';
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
          {elsewhere && (
            <>
              <Pill tone="info">{elsewhere}</Pill>
              <span className="product-row-network">Find in network</span>
            </>
          )}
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
  addon,
}: ProductSearchProps) {
  const sessionBranch = useAuth().session?.branch?.id;
  const offlineBranch = branchId ?? sessionBranch ?? '';
  // A scan carried from the receipt page is typed into the field as it opens.
  const [carried] = useState(() => (takesCarriedScan ? carriedScan() : null));
  const carriedEntered = useRef(false);
  const [text, setText] = useState(carried ?? '');
  const [wantsList, setWantsList] = useState(carried !== null);
  const [active, setActive] = useState(0);
  const [barcodeNote, setBarcodeNote] = useState<string | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const listId = useId();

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

  async function findBarcode(gtin: string): Promise<SearchResult[]> {
    try {
      return await search(barcodeSearchText(gtin), branchId, offlineBranch, 2);
    } catch (error) {
      if (!(error instanceof ApiError)) throw error;
      return [];
    }
  }

  function takeBarcode(gtin: string, answers: SearchResult[]) {
    if (answers.length === 1) pick(answers[0], 'scan');
    else if (answers.length === 0 && onUnknownBarcode) {
      finish();
      onUnknownBarcode(gtin);
    } else setBarcodeNote(`No product has the barcode ${gtin}. Search by name, or add the product.`);
  }

  const lookUpBarcode = async (gtin: string) => takeBarcode(gtin, await findBarcode(gtin));

  function enter(typed = text.trim()) {
    if (onReference && REFERENCE.test(typed)) {
      finish();
      onReference(typed.toUpperCase());
      return;
    }
    const gtin = parseGs1(typed).gtin;
    if (gtin !== null) {
      void lookUpBarcode(gtin);
      return;
    }
    const row = open ? rows[active] : undefined;
    if (row) pick(row, 'search');
  }

  // ... and entered: a barcode is looked up at once, any other text waits for its Enter.
  useEffect(() => {
    if (!takesCarriedScan || carriedEntered.current) return;
    carriedEntered.current = true;
    dropCarriedScan();
    const gtin = carried === null ? null : parseGs1(carried).gtin;
    if (gtin !== null) void findBarcode(gtin).then((answers) => takeBarcode(gtin, answers));
    // once, when the field first shows
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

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
          ref={inputRef}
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
