import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { QueuedSale } from '../../lib/offline/queueRecords';
import { offlineReceipt, saleReceipt, type ServerSale } from './printedReceipts';
import { itemText, screenAmount, taxLines } from './receiptText';

// The sale of the worked example, as the payment page queues it.
export const exampleSale: QueuedSale = {
  actingUserId: 'u-cashier',
  branchId: 'br-vi',
  clientOpId: 'op-1',
  offlineNumber: 'VI-T2-0007',
  clientAt: '2026-12-14T13:05:00.000Z',
  sale: {
    lines: [
      { packId: 'para', qty: 1, batchId: 'b1', locationId: 'l1', unitPriceKobo: 20_000 },
      { packId: 'vitc', qty: 2, batchId: 'b2', locationId: 'l1', unitPriceKobo: 65_000 },
    ],
    payments: [{ method: 'cash', amountKobo: 150_000, tenderedKobo: 200_000 }],
  },
  summary: {
    lines: [
      { name: 'Paracetamol', qty: 1, lineTotalKobo: 20_000 },
      { name: 'Vitamin C', qty: 2, lineTotalKobo: 130_000 },
    ],
    totalKobo: 150_000,
  },
};
const device = { branchName: 'Victoria Island', tillName: 'Till 2' };
const fixture = resolve(__dirname, '../../../../../tests/fixtures/receipts/offline-sale.json');

describe('offlineReceipt', () => {
  it('prints the worked example as the fixture the native encoder is checked against', () => {
    expect(offlineReceipt(exampleSale, device)).toEqual(JSON.parse(readFileSync(fixture, 'utf8')));
  });

  it('prints a card reference, an empty branch and an empty till', () => {
    const card: QueuedSale = {
      ...exampleSale,
      sale: { ...exampleSale.sale, payments: [{ method: 'card', amountKobo: 150_000, reference: '004512' }] },
      summary: { ...exampleSale.summary, patient: { id: 'P-0042', name: 'Ada Obi' } },
    };
    const lines = offlineReceipt(card, { branchName: '', tillName: '' }).lines;
    expect(lines[0]).toEqual({ kind: 'text', text: 'Branch', align: 'center', bold: true, large: true });
    expect(lines[3]).toEqual({ kind: 'text', text: 'Customer: Ada Obi · P-0042' });
    expect(lines).toContainEqual({ kind: 'pair', left: 'Card · 004512', right: '₦1,500.00', bold: false });
    expect(lines.some((l) => l.kind === 'pair' && l.left === 'Change')).toBe(false);
    expect(lines.at(-2)).toEqual({ kind: 'text', text: 'Served on  · offline', align: 'center' });
  });

  it('prints the discount so the lines add up to the total', () => {
    const discounted: QueuedSale = {
      ...exampleSale,
      sale: {
        ...exampleSale.sale,
        discount: { kind: 'percent', value: 10 },
        payments: [{ method: 'cash', amountKobo: 135_000 }],
      },
      summary: { ...exampleSale.summary, totalKobo: 135_000 },
    };
    const pairs = offlineReceipt(discounted, device).lines.filter((l) => l.kind === 'pair');
    expect(pairs.map((l) => [l.left, l.right])).toEqual([
      ['Paracetamol', '200.00'],
      ['Vitamin C ×2', '1,300.00'],
      ['Discount', '−150.00'],
      ['Total', '₦1,350.00'],
      ['Cash', '₦1,350.00'],
    ]);
  });

  it('keeps kobo of the change on screen as on paper', () => {
    expect([screenAmount(50_000), screenAmount(20_000), screenAmount(49_950)]).toEqual(['₦500', '₦200', '₦499.50']);
  });
});

describe('saleReceipt', () => {
  const sale: ServerSale = {
    id: 's-12',
    receiptNumber: 'R-12',
    soldAt: '2026-12-14T13:05:00.000Z',
    branchName: 'Victoria Island',
    branchAddress: '12 Adeola Odeku St',
    vatTin: '01234567-0001',
    lines: [
      { name: ' Paracetamol ', qty: 1, lineTotalKobo: 20_000 },
      { name: 'Sunscreen', qty: 2, lineTotalKobo: 430_000, taxRateBp: 750 },
    ],
    discount: { kobo: 5_000, approvedBy: { name: 'Mrs Bello' } },
    totalKobo: 445_000,
    taxLines: [{ label: 'VAT 7.5%', kobo: 30_000 }],
    vatExemptKobo: 20_000,
    payments: [{ method: 'transfer', amountKobo: 445_000, reference: 'TRF-9' }],
    changeKobo: 0,
    soldBy: { name: 'Ada' },
    till: { name: 'Till 2' },
  };

  it('prints the server’s sale with its tax lines', () => {
    const lines = saleReceipt(sale).lines.map((l) =>
      l.kind === 'pair' ? `${l.left}|${l.right}${l.bold ? '|b' : ''}` : l.kind === 'text' ? l.text : '---',
    );
    expect(lines).toEqual([
      'Victoria Island',
      '12 Adeola Odeku St',
      'TIN 01234567-0001',
      'Receipt R-12',
      '14 Dec 2026, 14:05',
      '---',
      'Paracetamol|200.00',
      'Sunscreen ×2 *|4,300.00',
      'Discount · approved by Mrs Bello|−50.00',
      '---',
      'Total|₦4,450.00|b',
      '* VAT 7.5%|300.00',
      'VAT-exempt items|200.00',
      'Transfer · TRF-9|₦4,450.00',
      '---',
      'Served by Ada · Till 2',
      'Thank you. Keep this receipt for returns.',
    ]);
  });

  it('writes items and tax lines', () => {
    expect(itemText({ name: 'X', qty: 3, taxRateBp: 0 })).toBe('X ×3');
    expect(taxLines({ vatExemptKobo: 100 })).toEqual([]);
  });
});
