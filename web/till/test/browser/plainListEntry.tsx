// The baseline of the counter's benchmark: a plain React list with a text
// field; Enter appends a row with the field's text.
import { useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';

function PlainList({ initial }: { initial: string[] }) {
  const [rows, setRows] = useState(initial);
  const [text, setText] = useState('');
  return (
    <main>
      <input
        aria-label="Plain field"
        value={text}
        onChange={(e) => setText(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          setRows((now) => [...now, text]);
          setText('');
        }}
      />
      <ul>
        {rows.map((row, i) => (
          <li key={i} data-row>
            {row}
          </li>
        ))}
      </ul>
    </main>
  );
}

const host = document.createElement('div');
document.body.append(host);
const root = createRoot(host);
let round = 0;
(globalThis as unknown as { qlnPlainList: unknown }).qlnPlainList = {
  /** A fresh list of `count` rows. */
  reset(count: number) {
    const rows = Array.from({ length: count }, (_, i) => `Stock item ${String(i + 1).padStart(3, '0')}`);
    flushSync(() => root.render(<PlainList key={++round} initial={rows} />));
  },
};
