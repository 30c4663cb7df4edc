// The six departments of the shop and the tints that tell them apart on the counter.

export const departmentColours = {
  departments: [
    { key: 'medicines', colour: 'green', label: 'Medicines' },
    { key: 'groceries', colour: 'orange', label: 'Groceries' },
    { key: 'cosmetics', colour: 'purple', label: 'Cosmetics and personal care' },
    { key: 'baby', colour: 'pink', label: 'Baby and mother' },
    { key: 'household', colour: 'blue', label: 'Household' },
    { key: 'other', colour: 'teal', label: 'Other' },
  ],
  colours: {
    green: { ink: '#1f9d57', soft: '#e7f5ec' },
    orange: { ink: '#e08a1e', soft: '#fff1e0' },
    purple: { ink: '#8a4fd8', soft: '#f3ebfc' },
    pink: { ink: '#d6457a', soft: '#fbe9f0' },
    blue: { ink: '#2f6fde', soft: '#e8f0fd' },
    teal: { ink: '#1a9a9a', soft: '#e6f6f6' },
  },
} as const;

export type DepartmentKey = (typeof departmentColours.departments)[number]['key'];
export type ColourName = keyof typeof departmentColours.colours;

export interface DepartmentStyle {
  department: DepartmentKey;
  label: string;
  ink: string;
  soft: string;
}

/** A department entry of the sales settings: it may rename a department or give it another of the six colours. */
export interface DepartmentSetting {
  key: string;
  colour?: string;
  label?: string;
}

const isColour = (name: unknown): name is ColourName =>
  typeof name === 'string' && Object.hasOwn(departmentColours.colours, name);

export function departmentStyles(
  settings?: { departments?: DepartmentSetting[] } | null,
): Record<DepartmentKey, DepartmentStyle> {
  const styles = {} as Record<DepartmentKey, DepartmentStyle>;
  for (const d of departmentColours.departments) {
    const own = settings?.departments?.find((s) => s.key === d.key);
    const colour = isColour(own?.colour) ? own.colour : d.colour;
    const label = typeof own?.label === 'string' && own.label.trim() !== '' ? own.label : d.label;
    styles[d.key] = { department: d.key, label, ...departmentColours.colours[colour] };
  }
  return styles;
}

/** The department keys among `keys`, once each, in the table's order. */
export function departmentsPresent(keys: Iterable<string>): DepartmentKey[] {
  const given = new Set(keys);
  return departmentColours.departments.map((d) => d.key).filter((k) => given.has(k));
}
