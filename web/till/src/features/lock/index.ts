// The locked till and the idle lock that leads to it.
export { TillLocked } from './TillLocked';
export { useIdleLock } from './idleLock';
