// The UI kit: every page is built from these.
import './theme.css';
import './kit.css';

export { Alert, type AlertTone } from './Alert';
export { Button, IconButton, Spinner, classNames, type ButtonProps, type ButtonVariant } from './Button';
export { CodeInput } from './CodeInput';
export { Dialog, type DialogProps } from './Dialog';
export { Datalist, KeyValueList, Pill, ReasonNote, Skeleton, Stat, type Tone } from './display';
export { EmptyState } from './EmptyState';
export { Icon, ICON_NAMES, type IconName } from './Icon';
export { LOAD_ERROR_TEXTS, LoadError, PLAN_ERROR_CODE, PLAN_NOTICE_TEXTS } from './LoadError';
export { Logo } from './Logo';
export { Pager, pagerItems } from './Pager';
export { PaymentMethodChoice, type PaymentMethodOption } from './PaymentMethodChoice';
export { Popover } from './Popover';
export { SearchBox, type SearchShortcut } from './SearchBox';
export { Select, type SelectOption } from './Select';
export { Tabs, type Tab } from './Tabs';
export { TextField } from './TextField';
export { firstFocusTarget, trapTab } from './focus';
export { useModalFocus } from './useModalFocus';
export { TOAST_MS, ToastProvider, ToastRegion, useToast, type ToastInput, type ToastTone } from './Toast';
export { ModalLayer } from './ModalLayer';
export { modalOver, whenNoModalOver } from './modalState';
