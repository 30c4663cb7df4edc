// Counts, units, names and error texts shown at the counter.

export function unitName(unit: string, count: number): string {
  const name = unit.toLowerCase();
  const sized = /^(.*)( of \d+)$/.exec(name);
  if (sized) return `${unitName(sized[1], count)}${sized[2]}`;
  if (name === 'each') return count === 1 ? 'item' : 'items';
  if (count === 1) return name;
  if (/(s|x|ch|sh)$/.test(name)) return `${name}es`;
  if (/[^aeiou]y$/.test(name)) return `${name.slice(0, -1)}ies`;
  return `${name}s`;
}

const grouping = new Intl.NumberFormat();
export const countText = (count: number, unit: string) => `${grouping.format(count)} ${unitName(unit, count)}`;

interface CountedPack {
  id: string;
  units: number;
  name: string;
}

export function stockText(product: { packs: CountedPack[]; countPackId?: string | null }, units: number): string {
  const { packs } = product;
  const countPack = packs.find((p) => p.id === product.countPackId) ?? packs[0];
  const basePack = packs.find((p) => p.units === 1) ?? packs[0];
  if (!countPack || !basePack) return '';
  const sign = units < 0 ? '−' : '';
  const amount = Math.abs(units);
  if (countPack.units === 1) return sign + countText(amount, countPack.name);
  const whole = Math.floor(amount / countPack.units);
  const rest = amount - whole * countPack.units;
  const parts: string[] = [];
  if (whole > 0) parts.push(countText(whole, countPack.name));
  if (rest > 0 || whole === 0) parts.push(countText(rest, basePack.name));
  return sign + parts.join(' ');
}

const TITLE = /^(?:Dr|Pharm\.|Mr|Mrs|Ms)\s+/;

export function firstName(name: string): string {
  return name.replace(TITLE, '').split(' ')[0];
}

export function errorText(error: unknown, fallback = 'Action failed. Try again.'): string {
  return error instanceof Error ? error.message : fallback;
}
