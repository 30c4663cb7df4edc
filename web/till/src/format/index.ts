export * from './money';
export * from './naira';
export * from './timeText';
export * from './counterFormat';
export * from './productLabels';
