import { describe, expect, it } from 'vitest';
import { testReceipt } from './testReceipt';

describe('testReceipt', () => {
  it('names the branch, till, printer and paper', () => {
    const receipt = testReceipt(
      { connection: 'network', host: '192.168.1.50', port: 9100, paperWidth: '58', cashDrawer: true },
      { branchName: 'Victoria Island', tillName: 'Till 2' },
    );
    expect(receipt.lines).toEqual([
      { kind: 'text', text: 'Quillon', align: 'center', bold: true, large: true },
      { kind: 'text', text: 'Test receipt', align: 'center' },
      { kind: 'rule' },
      { kind: 'pair', left: 'Branch', right: 'Victoria Island', bold: false },
      { kind: 'pair', left: 'Till', right: 'Till 2', bold: false },
      { kind: 'pair', left: 'Printer', right: '192.168.1.50:9100', bold: false },
      { kind: 'pair', left: 'Paper', right: '58 mm', bold: false },
      { kind: 'rule' },
      { kind: 'pair', left: 'Paracetamol 500 mg ×2', right: '400.00', bold: false },
      { kind: 'pair', left: 'Total', right: '₦400.00', bold: true },
      { kind: 'rule' },
      { kind: 'text', text: 'If this prints clearly and is cut, the printer is ready.', align: 'center' },
    ]);
  });

  it('writes a dash for an unknown branch or till and the name of an installed printer', () => {
    const lines = testReceipt(
      { connection: 'system', printerName: 'EPSON TM-T20', paperWidth: '80', cashDrawer: false },
      { branchName: '', tillName: '' },
    ).lines.slice(3, 6);
    expect(lines.map((l) => (l.kind === 'pair' ? l.right : ''))).toEqual(['—', '—', 'EPSON TM-T20']);
  });
});
