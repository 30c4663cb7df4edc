// Evaluated by the automation build of the program after each page load in the
// window. Reports what the page shows to the test's sink on the hosted API's
// port (which the local pages' policy admits) and runs the clicks and window
// events it is given.
(() => {
  if (window.__quillonDriven) return;
  window.__quillonDriven = true;
  const sink = "http://localhost:3001";
  // This document, so that the sink hands commands only to the newest one: a
  // request of a document that is going can still reach it, too late to act.
  const newDoc = () => `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  let doc = newDoc();
  // a document back from the back-forward cache is the newest again
  window.addEventListener("pageshow", (event) => event.persisted && (doc = newDoc()));
  // Presses of a real pointer on this document (the driver's own taps are not trusted).
  let pointers = 0;
  for (const type of ["pointerdown", "mousedown", "touchstart"])
    window.addEventListener(type, (event) => event.isTrusted && pointers++, true);
  // Plain requests: a keep-alive request or a beacon sent just before the page
  // moves on kept the web view from moving on.
  const post = (event, extra) =>
    fetch(`${sink}/report`, {
      method: "POST",
      mode: "no-cors",
      body: JSON.stringify({ event, url: location.href, doc, ...extra }),
    }).then(
      () => true,
      () => false,
    );
  const state = () => {
    const error = document.getElementById("update-error");
    // The connectivity bar is the status region holding "Open Full App"; the
    // till pages have status regions of their own.
    const bar = [...document.querySelectorAll('[role="status"]')].find((e) =>
      [...e.querySelectorAll("button")].some((b) => b.textContent === "Open Full App"),
    );
    const shown = [...document.querySelectorAll("main > section")].filter((s) => !s.hidden);
    const heading = document.querySelector("h1");
    return {
      title: document.title,
      heading: heading ? heading.textContent : null,
      panels: shown.map((s) => s.id),
      // What the visible panels say, one entry per heading, line and button.
      texts: shown.flatMap((s) =>
        [...s.querySelectorAll("h1, p, button")].filter((e) => !e.hidden).map((e) => e.textContent),
      ),
      bar: bar ? bar.textContent : null,
      error: error && !error.hidden ? error.textContent : null,
      onLine: navigator.onLine,
      buttons: [...document.querySelectorAll("button")].filter((b) => b.getClientRects().length > 0).map(buttonText),
      options: [...document.querySelectorAll('[role="option"]')].filter((o) => o.getClientRects().length > 0).map((o) => o.textContent),
      // Table body rows, a text per cell (the lines within a cell joined by a space).
      rows: [...document.querySelectorAll("tbody tr")].map((tr) => [...tr.cells].map(cellText)),
      desktop: window.isQuillonDesktop === true,
      // What has the keyboard's focus: its label, name or text.
      focus: focusText(document.activeElement),
      pointers,
      // A till page has drawn its page: a main region that is not waiting.
      drawn: Boolean(document.querySelector('#root main:not([aria-busy="true"])')) && !document.querySelector(".shell-wait"),
    };
  };
  const focusText = (el) => {
    if (!el || el === document.body) return null;
    const label = el.labels?.[0]?.textContent ?? el.getAttribute("aria-label");
    return (label ?? el.textContent ?? "").trim();
  };
  const cellText = (cell) =>
    cell.children.length > 0 ? [...cell.children].map((e) => e.textContent.trim()).join(" ") : cell.textContent.trim();
  // Controlled fields take a value through the native setter and an event.
  const field = (spec) => {
    if (spec.selector) return document.querySelector(spec.selector);
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === spec.label);
    if (!label) return null;
    return label.htmlFor ? document.getElementById(label.htmlFor) : label.querySelector("input, select, textarea");
  };
  const setValue = (element, value) => {
    const proto = Object.getPrototypeOf(element);
    Object.getOwnPropertyDescriptor(proto, "value").set.call(element, value);
    element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  };
  const key = (target, type, name) =>
    target.dispatchEvent(new KeyboardEvent(type, { key: name, bubbles: true, cancelable: true }));
  // The page's command calls, as the shell's page API hands them to its relay.
  document.addEventListener("quillon-call", (event) => {
    try {
      const call = JSON.parse(event.detail);
      if (!call.cmd.startsWith("store_")) post("invoked", { command: call.cmd, args: call.args, at: Date.now() });
    } catch {}
  });
  const buttonText = (b) => b.textContent.trim();
  // Reports of what happens just before the page moves on (a press that loads
  // the next page, a toast shown on the way out) may be cut off with the old
  // document: they wait in session storage until the sink has them, and the
  // next document of the origin sends them again.
  const CARRIED = "quillon-driver-report:";
  const lasting = (event, extra) => {
    const name = `${CARRIED}${Date.now()}-${Math.random()}`;
    try {
      sessionStorage.setItem(name, JSON.stringify({ event, extra }));
    } catch {}
    return post(event, extra).then((sent) => sent && sessionStorage.removeItem(name));
  };
  try {
    for (const name of Object.keys(sessionStorage).filter((k) => k.startsWith(CARRIED))) {
      const { event, extra } = JSON.parse(sessionStorage.getItem(name));
      post(event, { ...extra, carried: true }).then((sent) => sent && sessionStorage.removeItem(name));
    }
  } catch {}
  let last = "";
  const tick = async () => {
    const now = state();
    const text = JSON.stringify(now);
    if (text !== last) {
      last = text;
      post("state", now);
    }
    try {
      const command = await (await fetch(`${sink}/command?doc=${doc}`, { cache: "no-store" })).json();
      if (command && command.click) {
        const target = document.querySelector(command.click);
        if (target) target.click();
        post("clicked", { selector: command.click, found: Boolean(target) });
      } else if (command && command.paint) {
        // Two frames: what the page shows has been painted.
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        post("painted", { paint: command.paint });
      } else if (command && command.dispatch) {
        window.dispatchEvent(new Event(command.dispatch));
        post("dispatched", { type: command.dispatch });
      } else if (command && command.clickText) {
        const target = [...document.querySelectorAll("button")].find(
          (b) => b.textContent.trim() === command.clickText && !b.disabled,
        );
        lasting("clicked", { text: command.clickText, found: Boolean(target), at: Date.now() });
        if (target) {
          // A tap as the till's screen delivers it: the page's idle lock counts the pointer.
          target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
          target.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
          target.click();
        }
      } else if (command && command.seed) {
        // Test set-up on this origin: web storage and the program's store.
        for (const [key, value] of Object.entries(command.seed.localStorage ?? {})) localStorage.setItem(key, value);
        for (const [part, key, value] of command.seed.store ?? []) {
          await window.quillonShell.invoke("store_set", { part, key, value });
        }
        post("seeded", {});
      } else if (command && command.goto) {
        location.assign(command.goto);
      } else if (command && command.fill) {
        const target = field(command.fill);
        if (target) setValue(target, command.fill.text);
        post("filled", { ...command.fill, found: Boolean(target) });
      } else if (command && command.type) {
        // A scanner's burst: every key at once, then Enter.
        const target = field(command.type);
        if (target) {
          target.focus();
          for (const ch of command.type.text) {
            key(target, "keydown", ch);
            setValue(target, target.value + ch);
            key(target, "keyup", ch);
          }
          if (command.type.enter) {
            key(target, "keydown", "Enter");
            key(target, "keyup", "Enter");
          }
        }
        post("typed", { text: command.type.text, found: Boolean(target), at: Date.now() });
      } else if (command && command.press) {
        const target = (command.press.selector && document.querySelector(command.press.selector)) || document.activeElement || document.body;
        key(target, "keydown", command.press.key);
        key(target, "keyup", command.press.key);
        post("pressed", { key: command.press.key });
      } else if (command && command.clickButton) {
        const wanted = command.clickButton;
        const target = [...document.querySelectorAll("button, [role=button], a")].find((b) => !b.disabled && buttonText(b).includes(wanted));
        if (target) target.click();
        post("clicked", { contains: wanted, found: Boolean(target), at: Date.now() });
      } else if (command && command.watch) {
        // Reports once the document shows the text (it may show only briefly,
        // as a toast does that the page shows just before it loads the next).
        const { id, text } = command.watch;
        const look = () => {
          if (!document.body.textContent.includes(text)) return false;
          lasting("seen", { id, text, at: Date.now() });
          return true;
        };
        if (!look()) {
          const observer = new MutationObserver(() => look() && observer.disconnect());
          observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        }
      } else if (command && command.readKeys) {
        const keys = await window.quillonShell.invoke("store_keys", { part: command.readKeys });
        post("keys", { part: command.readKeys, keys });
      } else if (command && command.readStore) {
        const values = await window.quillonShell.invoke("store_all", { part: command.readStore });
        post("store", { part: command.readStore, values });
      }
    } catch (error) {
      post("failed", { message: String(error?.message ?? JSON.stringify(error)) });
    }
    setTimeout(tick, 150);
  };
  tick();
})();
