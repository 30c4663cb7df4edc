import { describe, expect, it } from 'vitest';
import { departmentColours, departmentStyles, departmentsPresent } from './departmentColours';

describe('department colours', () => {
  it('gives the six departments their default colours and labels', () => {
    const styles = departmentStyles();
    expect(departmentColours.departments.map((d) => d.key)).toEqual([
      'medicines',
      'groceries',
      'cosmetics',
      'baby',
      'household',
      'other',
    ]);
    expect(styles.medicines).toEqual({ department: 'medicines', label: 'Medicines', ink: '#1f9d57', soft: '#e7f5ec' });
    expect(styles.other).toEqual({ department: 'other', label: 'Other', ink: '#1a9a9a', soft: '#e6f6f6' });
  });

  it('takes a colour and label from the sales settings, ignoring an unknown colour', () => {
    const styles = departmentStyles({
      departments: [
        { key: 'groceries', colour: 'blue', label: 'Food and drink' },
        { key: 'baby', colour: 'magenta' },
      ],
    });
    expect(styles.groceries).toEqual({
      department: 'groceries',
      label: 'Food and drink',
      ink: '#2f6fde',
      soft: '#e8f0fd',
    });
    expect(styles.baby).toEqual({ department: 'baby', label: 'Baby and mother', ink: '#d6457a', soft: '#fbe9f0' });
  });

  it('lists the departments present in table order, once each', () => {
    expect(departmentsPresent(['other', 'medicines', 'groceries', 'medicines', 'unknown'])).toEqual([
      'medicines',
      'groceries',
      'other',
    ]);
    expect(departmentsPresent([])).toEqual([]);
  });
});
