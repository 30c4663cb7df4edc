import { useEffect, useRef, type InputHTMLAttributes } from 'react';
import { Icon } from './Icon';

export interface SearchShortcut {
  key: string;
  /** With Ctrl, or ⌘ on Apple keyboards. */
  mod?: boolean;
}

const isApple = () => /Mac|iPhone|iPad/.test(globalThis.navigator?.platform ?? '');

function typingElsewhere(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName));
}

export interface SearchBoxProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  value: string;
  onValueChange: (value: string) => void;
  label: string;
  shortcut?: SearchShortcut;
}

export function SearchBox({ value, onValueChange, label, shortcut, className, ...rest }: SearchBoxProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!shortcut) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key.toLowerCase() !== shortcut.key.toLowerCase()) return;
      const mod = isApple() ? e.metaKey : e.ctrlKey;
      if (shortcut.mod ? !mod : e.ctrlKey || e.metaKey || e.altKey || typingElsewhere(e.target)) return;
      e.preventDefault();
      input.current?.focus();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [shortcut]);
  return (
    <div className={className ? `search-box ${className}` : 'search-box'}>
      <Icon name="search" size={20} />
      <input
        {...rest}
        ref={input}
        type="search"
        className="search-input"
        aria-label={label}
        value={value}
        onChange={(e) => onValueChange(e.currentTarget.value)}
      />
    </div>
  );
}
