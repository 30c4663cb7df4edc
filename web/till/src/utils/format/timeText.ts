// Date and time texts: "en-GB" style, 24-hour clock; receipts in Lagos time.
import { useEffect, useState } from 'react';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const hourMinute: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' };

export const clockTime = (instant: string | Date) =>
  new Intl.DateTimeFormat('en-GB', hourMinute).format(new Date(instant));

export function shortDate(value: string | Date): string {
  const date = typeof value === 'string' && value.length === 10 ? new Date(`${value}T12:00:00`) : new Date(value);
  return `${date.getDate()} ${MONTHS[date.getMonth()]} ${date.getFullYear()}`;
}

export function shiftText(shift: { openedAt: string; leftOpen: boolean }): string {
  if (!shift.leftOpen) return `shift opened ${clockTime(shift.openedAt)}`;
  const day = new Intl.DateTimeFormat('en-GB', { weekday: 'short', day: 'numeric', month: 'short' })
    .format(new Date(shift.openedAt))
    .replace(',', '');
  return `opened ${day}, ${clockTime(shift.openedAt)} · left open`;
}

const receiptFormat = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
  timeZone: 'Africa/Lagos',
});
export const receiptTime = (instant: string | Date) => receiptFormat.format(new Date(instant));

const CLOCK_EVERY_MS = 15_000;

/** The current time as hour and minute; empty until the page runs in the web view. */
export function useClockText(): string {
  const [text, setText] = useState('');
  useEffect(() => {
    const tick = () => setText(new Intl.DateTimeFormat('en-GB', hourMinute).format(new Date()));
    tick();
    const timer = setInterval(tick, CLOCK_EVERY_MS);
    return () => clearInterval(timer);
  }, []);
  return text;
}
