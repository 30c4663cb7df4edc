// The records the pages read from outside, each with its schema.
export * from './storedValues';
export * from './stored';
export * from './storedRead';
