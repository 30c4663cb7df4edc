// Reading what a barcode scanner types: plain GTINs and GS1 element strings,
// with or without a symbology identifier, in the machine or the bracketed form.

export const scannerConfig = {
  /** stands for the GS separator (U+001D) when a scanner cannot type it */
  gsReplacement: '^',
  burstGapMs: 60,
  minLength: 8,
} as const;

export interface Gs1Scan {
  gtin: string | null;
  expiry: string | null;
  batch: string | null;
  serial: string | null;
  raw: string;
  form: 'unknown' | 'barcode' | 'gs1';
}

const GS = '\u001d';

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i));

const FIXED_LENGTH: Record<string, number> = {
  '00': 18,
  '01': 14,
  '02': 14,
  '11': 6,
  '13': 6,
  '15': 6,
  '17': 6,
  '20': 2,
  ...Object.fromEntries(range(410, 416).map((ai) => [ai, 13])),
};

export const APPLICATION_IDENTIFIERS: ReadonlySet<string> = new Set([
  ...['00', '01', '02', '10', '11', '13', '15', '17', '20', '21', '22', '30', '37'],
  ...range(91, 99),
  ...['240', '241', '250', '251'],
  ...range(400, 403),
  ...range(410, 416),
  ...range(420, 426),
  ...range(710, 714),
  ...range(7001, 7010),
  ...range(7020, 7023),
  ...range(7030, 7039),
  ...range(8001, 8008),
  ...range(8010, 8013),
  ...range(8017, 8020),
  ...range(8110, 8112),
  '8200',
]);

const pad2 = (n: number) => String(n).padStart(2, '0');

/** YYMMDD as "YYYY-MM-DD"; day 00 is the month's last day; null when it is no date. */
export function expiryDate(yymmdd: string, currentYear = new Date().getFullYear()): string | null {
  if (!/^\d{6}$/.test(yymmdd)) return null;
  const yy = Number(yymmdd.slice(0, 2));
  const month = Number(yymmdd.slice(2, 4));
  const day = Number(yymmdd.slice(4, 6));
  if (month < 1 || month > 12) return null;
  let year = Math.floor(currentYear / 100) * 100 + yy;
  if (year - currentYear > 49) year -= 100;
  else if (currentYear - year > 50) year += 100;
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (day > lastDay) return null;
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day === 0 ? lastDay : day)}`;
}

type Fields = Pick<Gs1Scan, 'gtin' | 'expiry' | 'batch' | 'serial'>;

function keep(fields: Fields, ai: string, value: string): void {
  if (ai === '01') fields.gtin = value;
  else if (ai === '17') fields.expiry = expiryDate(value);
  else if (ai === '10') fields.batch = value;
  else if (ai === '21') fields.serial = value;
}

function readBracketed(text: string, fields: Fields): boolean {
  let seen = false;
  for (const [, ai, value] of text.matchAll(/\((\d{2,4})\)([^(]*)/g)) {
    seen = true;
    keep(fields, ai, value.trim());
  }
  return seen;
}

function readElementString(text: string, fields: Fields, separator: string): boolean {
  const given = separator.length === 1 ? separator : GS;
  const sep = text.includes(GS) ? GS : text.includes(given) ? given : GS;
  let read = false;
  let at = 0;
  while (at < text.length) {
    if (text[at] === sep) {
      at += 1;
      continue;
    }
    const ai = [2, 3, 4].map((n) => text.slice(at, at + n)).find((p) => APPLICATION_IDENTIFIERS.has(p));
    if (ai === undefined) break;
    at += ai.length;
    let value: string;
    const fixed = FIXED_LENGTH[ai];
    if (fixed !== undefined) {
      value = text.slice(at, at + fixed);
      at += value.length;
    } else {
      const end = text.indexOf(sep, at);
      value = text.slice(at, end < 0 ? text.length : end);
      at += value.length + 1;
    }
    keep(fields, ai, value);
    read = true;
  }
  return read;
}

/** Never throws: what cannot be read gives form "unknown". */
export function parseGs1(text: string, separator: string = scannerConfig.gsReplacement): Gs1Scan {
  const raw = text;
  const body = String(text ?? '')
    .trim()
    .replace(/^\][A-Za-z]\d/, '');
  const scan: Gs1Scan = { gtin: null, expiry: null, batch: null, serial: null, raw, form: 'unknown' };
  if (body === '') return scan;
  if (/^(?:\d{8}|\d{12,14})$/.test(body)) return { ...scan, gtin: body.padStart(14, '0'), form: 'barcode' };
  const fields: Fields = { gtin: null, expiry: null, batch: null, serial: null };
  if (body.startsWith('(')) {
    const seen = readBracketed(body, fields);
    return { ...scan, ...fields, form: seen ? 'gs1' : 'unknown' };
  }
  const read = readElementString(body, fields, separator);
  return { ...scan, ...fields, form: read && fields.gtin !== null ? 'gs1' : 'unknown' };
}

export const padGtin = (text: string) => text.padStart(14, '0');

/** A GTIN of 8, 12, 13 or 14 digits whose last digit is its mod-10 check digit. */
export function hasCheckDigit(gtin: string): boolean {
  if (!/^(?:\d{8}|\d{12,14})$/.test(gtin)) return false;
  const digits = [...padGtin(gtin)].map(Number);
  const check = digits.pop();
  // weights 3 and 1 by turns, from the digit next to the check digit leftwards
  const sum = digits.reduce((s, d, i) => s + d * (i % 2 === 0 ? 3 : 1), 0);
  return (10 - (sum % 10)) % 10 === check;
}

/**
 * A text a scanner could have typed whole: a barcode or element string whose
 * GTIN checks. A code's tail of a GTIN's length passes one time in ten.
 */
export function isWholeCode(text: string): boolean {
  const { gtin } = parseGs1(text);
  return gtin !== null && hasCheckDigit(gtin);
}

/** The GTIN in a scanned or typed text: what parseGs1 reads, else the text itself when it is 8 to 14 digits. */
export function gtinOf(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  return parseGs1(trimmed).gtin ?? (/^\d{8,14}$/.test(trimmed) ? trimmed : null);
}
