// Which till of which branch this PC is. Kept in local storage (one origin)
// and mirrored into the desktop store so the other origin finds it too.
import { useSyncExternalStore } from 'react';
import { desktopBridge } from '../desktop/desktopBridge';
import { DEVICE_TOKEN_PREFIX, DeviceRecordSchema, type DeviceRecord } from '../records/stored';
import { readStored } from '../records/storedRead';

export const DEVICE_KEY = 'quillon.device';
export { DEVICE_TOKEN_PREFIX, type DeviceRecord };

export interface DeviceView {
  readonly token: string;
  readonly branchId: string;
  readonly branchName: string;
  readonly tillName: string;
  readonly tillId: string;
  readonly sharedTill: boolean;
  readonly source: 'device' | 'env' | 'none';
}

function makeView(
  token: string,
  branchId: string,
  branchName: string,
  tillName: string,
  source: DeviceView['source'],
): DeviceView {
  const parts = token.split('.');
  return Object.freeze({
    token,
    branchId,
    branchName,
    tillName,
    tillId: parts.length >= 3 ? parts[2] : '',
    sharedTill: token !== '',
    source: token === '' ? 'none' : source,
  });
}

const setting = (value: string | undefined) => (value ?? '').trim();

const noneView = makeView('', '', '', '', 'none');
export const fallbackView: DeviceView = makeView(
  setting(import.meta.env.VITE_QLN_DEVICE_TOKEN),
  setting(import.meta.env.VITE_QLN_BRANCH_ID),
  setting(import.meta.env.VITE_QLN_BRANCH_NAME),
  setting(import.meta.env.VITE_QLN_TILL_NAME) || 'Till 2',
  'env',
);

let memoryText: string | null = null;
let lastText: string | null | undefined;
let lastView: DeviceView = fallbackView;
const listeners = new Set<() => void>();

function storedText(): string | null {
  try {
    const text = globalThis.localStorage?.getItem(DEVICE_KEY);
    if (text != null) return text;
  } catch {
    // local storage unusable: page memory carries the record
  }
  return memoryText;
}

function buildView(text: string | null): DeviceView {
  if (text === null) return fallbackView;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return fallbackView;
  }
  const record = readStored(DeviceRecordSchema, parsed, DEVICE_KEY);
  if (!record) return fallbackView;
  if ('none' in record) return noneView;
  return makeView(record.token, record.branchId, record.branchName, record.tillName, 'device');
}

export function readDeviceView(): DeviceView {
  const text = storedText();
  if (text !== lastText) {
    lastText = text;
    lastView = buildView(text);
  }
  return lastView;
}

function notify(): void {
  for (const listener of [...listeners]) listener();
}

function keepText(text: string): void {
  memoryText = text;
  try {
    globalThis.localStorage?.setItem(DEVICE_KEY, text);
  } catch {
    // ignored: page memory holds it
  }
}

function writeRecord(record: DeviceRecord): void {
  const text = JSON.stringify(record);
  keepText(text);
  if (desktopBridge.available()) desktopBridge.store.set('local', DEVICE_KEY, text).catch(() => {});
  notify();
}

export const registerDevice = (record: { token: string; branchId: string; branchName: string; tillName: string }) =>
  writeRecord({
    token: record.token,
    branchId: record.branchId,
    branchName: record.branchName,
    tillName: record.tillName,
  });

export const forgetDevice = () => writeRecord({ none: true });

let restoreRun: Promise<void> | null = null;

/** Brings local storage and the desktop store into line, once per page. */
export function restoreDevice(): Promise<void> {
  restoreRun ??= (async () => {
    if (!desktopBridge.available()) return;
    let stored: unknown;
    try {
      stored = await desktopBridge.store.get('local', DEVICE_KEY);
    } catch {
      stored = undefined;
    }
    const local = storedText();
    if (local === null && typeof stored === 'string') {
      keepText(stored);
      notify();
    } else if (local !== null && local !== stored) {
      desktopBridge.store.set('local', DEVICE_KEY, local).catch(() => {});
    }
  })();
  return restoreRun;
}

export function subscribeDevice(listener: () => void): () => void {
  void restoreDevice();
  const onStorage = (event: StorageEvent) => {
    if (event.key === DEVICE_KEY) listener();
  };
  listeners.add(listener);
  globalThis.addEventListener?.('storage', onStorage);
  return () => {
    listeners.delete(listener);
    globalThis.removeEventListener?.('storage', onStorage);
  };
}

export function useDevice(): DeviceView {
  return useSyncExternalStore(subscribeDevice, readDeviceView, () => fallbackView);
}

export function isSharedTillFor(view: DeviceView, branchIds: readonly string[]): boolean {
  return view.sharedTill && (view.branchId === '' || branchIds.includes(view.branchId));
}

const field = <K extends keyof DeviceView>(name: K) => ({ get: () => readDeviceView()[name], enumerable: true });

export const tillDevice: DeviceView = Object.defineProperties({} as DeviceView, {
  token: field('token'),
  branchId: field('branchId'),
  branchName: field('branchName'),
  tillName: field('tillName'),
  tillId: field('tillId'),
  sharedTill: field('sharedTill'),
  source: field('source'),
});
