import { describe, expect, it } from 'vitest';
import { create } from 'qrcode';
import { groupedKey, qrPath, QUIET_ZONE } from './qrPath';

describe('qrPath', () => {
  it('draws every dark module once, inside the quiet zone', () => {
    const text = 'otpauth://totp/Quillon:ada?secret=JBSWY3DPEHPK3PXP&issuer=Quillon';
    const { modules } = create(text, { errorCorrectionLevel: 'M' });
    const { size, path } = qrPath(text);
    expect(size).toBe(modules.size + 2 * QUIET_ZONE);
    const squares = [...path.matchAll(/M(\d+) (\d+)h1v1h-1z/g)].map((m) => [Number(m[1]), Number(m[2])]);
    expect(squares.length).toBe(modules.data.filter(Boolean).length);
    // the finder pattern's corner, and nothing in the quiet zone
    expect(squares).toContainEqual([QUIET_ZONE, QUIET_ZONE]);
    expect(
      squares.every(([x, y]) => x >= QUIET_ZONE && y >= QUIET_ZONE && x < size - QUIET_ZONE && y < size - QUIET_ZONE),
    ).toBe(true);
  });
});

describe('groupedKey', () => {
  it.each([
    ['JBSWY3DPEHPK3PXP', 'JBSW Y3DP EHPK 3PXP'],
    ['JBSW Y3DP EHP', 'JBSW Y3DP EHP'],
    ['ABCD', 'ABCD'],
  ])('%s', (key, grouped) => expect(groupedKey(key)).toBe(grouped));
});
