// Where focus goes inside a modal part of the page.
const FIELDS = 'input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled])';
const CONTROLS = 'button:not([disabled]), a[href]';
const TABBABLE = `${FIELDS}, ${CONTROLS}, [tabindex]:not([tabindex="-1"])`;

/** The first field; else the first button or link; else nothing. */
export function firstFocusTarget(root: ParentNode): HTMLElement | null {
  return root.querySelector<HTMLElement>(FIELDS) ?? root.querySelector<HTMLElement>(CONTROLS);
}

/** Keeps Tab and Shift+Tab inside the root. */
export function trapTab(root: HTMLElement, event: KeyboardEvent | React.KeyboardEvent): void {
  if (event.key !== 'Tab') return;
  const items = [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter((el) => el.tabIndex >= 0);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  if (event.shiftKey && (active === first || !root.contains(active))) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || !root.contains(active))) {
    event.preventDefault();
    first.focus();
  }
}
