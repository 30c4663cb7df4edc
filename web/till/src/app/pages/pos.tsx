// "/pos": the counter.
export { PosPage as Page } from '../PosPage';
