export { desktopBridge, DesktopError, type PrinterSettings, type Receipt, type StoreEntry, type StorePart } from './desktopBridge';
export { tillStore, durableStore, moveFromBrowser } from './tillStore';
