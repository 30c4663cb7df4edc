// What decides what the counter shows: the till state, the duty rule and where the device is a till.
export { useTillState, loadTillState, TILL_STATE_KEY } from './tillState';
export { pharmacistOnDuty } from './duty';
export { placeDevice, placementText, type Placement } from './tillPlacement';
