import { describe, expect, it } from 'vitest';
import { emptyForm, formFromSaved, formReady, portOf, settingsFromForm } from './printerForm';

describe('the printer form', () => {
  it('starts from the saved printer, else the first installed one', () => {
    expect(
      formFromSaved({ connection: 'network', host: '192.168.1.50', port: 9100, paperWidth: '58' }, ['EPSON']),
    ).toEqual({
      ...emptyForm,
      connection: 'network',
      printerName: 'EPSON',
      host: '192.168.1.50',
      port: '9100',
      paperWidth: '58',
    });
    expect(formFromSaved({ connection: 'network', host: '192.168.1.50', port: 9100 }, [])).toMatchObject({
      printerName: '',
    });
    // A printer no longer installed keeps its name.
    expect(
      formFromSaved({ connection: 'system', printerName: 'Old TM-T20', paperWidth: '80', cashDrawer: true }, ['EPSON']),
    ).toMatchObject({ printerName: 'Old TM-T20', cashDrawer: true });
    expect(formFromSaved(null, ['EPSON', 'Star'])).toEqual({ ...emptyForm, printerName: 'EPSON' });
    expect(formFromSaved(null, [])).toEqual(emptyForm);
  });

  it.each([
    ['9100', 9100],
    ['1', 1],
    ['65535', 65535],
    ['65536', 0],
    ['99999999999999999999', 0],
    ['', 0],
    ['91a', 0],
  ])('sends the port %j as %d', (text, port) => {
    expect(portOf(text)).toBe(port);
  });

  it('builds the settings of each connection, the host trimmed', () => {
    const network = {
      ...emptyForm,
      connection: 'network' as const,
      host: ' 192.168.1.50 ',
      port: '9100',
      cashDrawer: true,
    };
    expect(settingsFromForm(network)).toEqual({
      connection: 'network',
      host: '192.168.1.50',
      port: 9100,
      paperWidth: '80',
      cashDrawer: true,
    });
    expect(settingsFromForm({ ...emptyForm, printerName: 'EPSON' })).toEqual({
      connection: 'system',
      printerName: 'EPSON',
      paperWidth: '80',
      cashDrawer: false,
    });
    expect(formReady({ ...network, port: '' })).toBe(false);
    expect(formReady({ ...network, host: '  ' })).toBe(false);
    expect(formReady(emptyForm)).toBe(false);
  });
});
