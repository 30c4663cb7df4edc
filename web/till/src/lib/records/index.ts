export * from './values';
export * from './answers';
