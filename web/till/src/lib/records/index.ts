// The records the pages read from outside, each with its schema.
export * from './values';
export * from './answers';
export * from './stored';
export * from './storedRead';
