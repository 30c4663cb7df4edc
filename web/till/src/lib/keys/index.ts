// What the keyboard does on every page.
export { actsOnPage, guardHeldKeys } from './heldKeys';
