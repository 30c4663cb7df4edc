import { useRovingChoice } from './useRovingChoice';

const ACROSS = { ArrowRight: 1, ArrowLeft: -1 };

export interface Tab<T extends string> {
  value: T;
  label: string;
}

export function Tabs<T extends string>({
  tabs,
  value,
  onChange,
  label,
}: {
  tabs: readonly Tab<T>[];
  value: T;
  onChange: (value: T) => void;
  label?: string;
}) {
  const roving = useRovingChoice(
    tabs.map((t) => t.value),
    value,
    onChange,
    ACROSS,
  );
  return (
    <div {...roving} className="tabs" role="tablist" aria-label={label}>
      {tabs.map((tab) => (
        <button
          key={tab.value}
          type="button"
          role="tab"
          data-value={tab.value}
          className="tab"
          aria-selected={tab.value === value}
          tabIndex={tab.value === value ? 0 : -1}
          onClick={() => onChange(tab.value)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}
