/** A toast that a component asks its page to show. */
export interface Notice {
  tone: 'success' | 'danger' | 'info';
  title: string;
  body?: string;
}
export type Notify = (notice: Notice) => void;
