// Evaluated by the automation build of the program after each page load in the
// window. Reports what the page shows to the test's sink on the hosted API's
// port (which the local pages' policy admits) and runs the clicks and window
// events it is given.
(() => {
  if (window.__quillonDriven) return;
  window.__quillonDriven = true;
  const sink = "http://localhost:3001";
  const post = (event, extra) =>
    fetch(`${sink}/report`, {
      method: "POST",
      mode: "no-cors",
      body: JSON.stringify({ event, url: location.href, ...extra }),
    }).catch(() => {});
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
      desktop: window.isQuillonDesktop === true,
    };
  };
  let last = "";
  const tick = async () => {
    const now = state();
    const text = JSON.stringify(now);
    if (text !== last) {
      last = text;
      post("state", now);
    }
    try {
      const command = await (await fetch(`${sink}/command`, { cache: "no-store" })).json();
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
        const target = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === command.clickText);
        if (target) target.click();
        post("clicked", { text: command.clickText, found: Boolean(target), at: Date.now() });
      } else if (command && command.seed) {
        // Test set-up on this origin: web storage and the program's store.
        for (const [key, value] of Object.entries(command.seed.localStorage ?? {})) localStorage.setItem(key, value);
        for (const [part, key, value] of command.seed.store ?? []) {
          await window.quillonShell.invoke("store_set", { part, key, value });
        }
        post("seeded", {});
      } else if (command && command.goto) {
        location.assign(command.goto);
      } else if (command && command.readStore) {
        const values = await window.quillonShell.invoke("store_all", { part: command.readStore });
        post("store", { part: command.readStore, values });
      }
    } catch {}
    setTimeout(tick, 150);
  };
  tick();
})();
