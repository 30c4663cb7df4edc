"use strict";
// The offline road in the real program, measured (bench/run-road-bench builds
// the program with each page's floor in its asset table and runs this in the
// namespaces the road test uses). Paired rounds, the order within a pair
// alternating from round to round; for each kind the median of the per-pair
// ratios with the middle half (quartiles) and the range:
//  - P-a: each offline page change on the road, counter -> pay ("Take Payment"
//    pressed), pay -> receipt ("Take" pressed, cash), receipt -> counter ("New
//    Sale" pressed), from the press until the next page is painted, against
//    loading that page's floor from the same page: its document with the
//    script replaced by an empty one (goal <= 1.5);
//  - P-b: "Take" pressed until "Payment Received" is painted, against opening
//    the receipt document directly, from the same page, for the sale queued
//    last (goal <= 1.3);
//  - one round's timeline of each kind and each mark's median, from the press: the next document's
//    navigation start, response, interactive, content loaded, load, first
//    contentful paint, the driver's arrival, the content shown, painted;
//  - key echo: keys due at a typist's pace into the counter's search, on each
//    counter document just opened (its first search) and right after the
//    offline sign-in, against a plain input added to the same page: from the
//    moment each key is due until the frame after the field shows it, p95
//    (goal: the search's p95 <= 1.5 x the plain input's);
//  - the resident memory of the program and its web view processes on the
//    counter page with a 20-line cart: RSS and PSS; and the web process's PSS
//    against the same process on the counter's floor document, before any
//    sale (goal <= 1.5) and again at the end.
// "Painted" is two animation frames after the page shows what it is for. The
// driver comes to a document only once it has loaded, so a page that showed
// before is counted from the driver's arrival: the figure is an upper bound,
// and the first contentful paint (a real page paints no text before its
// content) gives the lower one. A floor notes its own paint (its script).
//
//   node bench/road-bench.js [rounds, default 12]
// Needs QLN_PROGRAM (an automation build for http://localhost:3000 with
// QLN_BENCH_FLOORS) and QLN_HOSTED_PAGES (a folder for the stand-in's page build).

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { startHostedApp } = require("../tests/fixtures/hosted-app/server.js");
const { buildPages } = require("../tests/fixtures/hosted-app/build-pages.js");
const { startSink, startXvfb, startProgram, startPrinterSink } = require("../tests/launcher/program/harness.js");

const ROUNDS = Number(process.argv[2] ?? 12);
const WARMUP = 2;
const LOCAL = "quillon://localhost";
const PRINTER = { host: "192.168.1.50", port: 9100 };
const SEARCH = 'input[placeholder="Scan a barcode, or enter a product name"]';

// Runs beside the page driver in every document. On "bench-real-<page>" it
// presses the button that leads to that page, on "bench-floor-<page>" it
// loads the page's floor, on "bench-direct-receipt" the receipt of the sale
// queued last; the press time survives the load in session storage, and the
// next document reports once it shows what it is for, two frames later.
const PROBE = `
(() => {
  if (window.__quillonBench) return;
  window.__quillonBench = true;
  const probeAt = performance.now();
  const KEY = "quillon-bench";
  const LAST = "quillon-bench-last-sale";
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const report = (extra) =>
    fetch("http://localhost:3001/report", { method: "POST", mode: "no-cors", body: JSON.stringify({ event: "bench", ...extra }) });
  const buttons = () => [...document.querySelectorAll("button")];
  const has = (test) => buttons().some((b) => test(b.textContent.trim()));
  const heading = () => document.querySelector("h1")?.textContent;
  const presses = {
    pay: (t) => t === "Take Payment",
    receipt: (t) => t.startsWith("Take \u20a6"),
    counter: (t) => t === "New Sale",
  };
  const shows = {
    pay: () => heading() === "Take payment" && has(presses.receipt),
    receipt: () => heading() === "Payment Received",
    counter: () => has(presses.pay) && !!document.querySelector(${JSON.stringify(SEARCH)}),
  };
  const floors = { pay: "/bench-floor/pos/pay/", receipt: "/bench-floor/pos/offline-receipt/", counter: "/bench-floor/pos/" };
  const start = (name, shown) => sessionStorage.setItem(KEY, JSON.stringify({ name, shown, at: Date.now() }));
  const until = (test) =>
    new Promise((resolve) => {
      if (test()) return resolve();
      const seen = new MutationObserver(() => test() && (seen.disconnect(), resolve()));
      seen.observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
    });
  for (const page of Object.keys(presses)) {
    // pressed once the page lets it be: the time runs from the press
    addEventListener("bench-real-" + page, async () => {
      const usable = () => buttons().find((b) => presses[page](b.textContent.trim()) && !b.disabled);
      await until(usable);
      const target = usable();
      start("real-" + page, page);
      target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
      target.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
      target.click();
    });
    addEventListener("bench-floor-" + page, () => {
      sessionStorage.removeItem("quillon-bench-floor-painted");
      start("floor-" + page, "floor");
      location.assign(floors[page]);
    });
  }
  // Keys at a typist's pace into the counter's search or a plain input added to
  // the page: each key is due at its time, and its echo counts from then until
  // the frame after the field shows it, so a page busy when a key is due is
  // counted in full (a real key waits in the same queue).
  const typeAtPace = async (target, text) => {
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    target.focus();
    const delays = [];
    const start = performance.now() + 50;
    for (let i = 0; i < text.length; i++) {
      const due = start + i * 120;
      await new Promise((r) => setTimeout(r, Math.max(0, due - performance.now())));
      target.dispatchEvent(new KeyboardEvent("keydown", { key: text[i], bubbles: true, cancelable: true }));
      set.call(target, target.value + text[i]);
      target.dispatchEvent(new Event("input", { bubbles: true }));
      target.dispatchEvent(new KeyboardEvent("keyup", { key: text[i], bubbles: true }));
      await frames();
      delays.push(performance.now() - due);
    }
    set.call(target, "");
    target.dispatchEvent(new Event("input", { bubbles: true }));
    return delays;
  };
  addEventListener("bench-keys-search", async () => {
    const field = document.querySelector(${JSON.stringify(SEARCH)});
    report({ name: "keys-search", delays: await typeAtPace(field, "ibupro") });
  });
  addEventListener("bench-keys-plain", async () => {
    const plain = document.createElement("input");
    plain.style.cssText = "position:fixed;left:8px;bottom:8px;width:200px;font-size:20px;z-index:99999";
    document.body.append(plain);
    const delays = await typeAtPace(plain, "ibupro");
    plain.remove();
    report({ name: "keys-plain", delays });
  });
  addEventListener("bench-direct-receipt", () => {
    start("direct-receipt", "receipt");
    location.assign("/pos/offline-receipt?n=" + encodeURIComponent(sessionStorage.getItem(LAST)));
  });
  if (location.pathname.startsWith("/pos/offline-receipt")) {
    const n = new URLSearchParams(location.search).get("n");
    if (n) sessionStorage.setItem(LAST, n);
  }
  const pending = JSON.parse(sessionStorage.getItem(KEY) || "null");
  if (!pending) return;
  // shown before the driver came: the time shown is the driver's, later than the page's
  let onArrival = false;
  sessionStorage.removeItem(KEY);
  const finish = async (shownAt, paintedAt) => {
    if (paintedAt === undefined) {
      await frames();
      paintedAt = performance.now();
    }
    const nav = performance.getEntriesByType("navigation")[0] || {};
    const paints = Object.fromEntries(performance.getEntriesByType("paint").map((p) => [p.name, p.startTime]));
    const origin = performance.timeOrigin - pending.at;
    const at = (t) => (t ? Math.round(origin + t) : null);
    report({
      name: pending.name,
      ms: Math.round(origin + paintedAt),
      timeline: {
        navigationStart: Math.round(origin),
        response: at(nav.responseEnd),
        interactive: at(nav.domInteractive),
        contentLoaded: at(nav.domContentLoadedEventEnd),
        load: at(nav.loadEventEnd),
        firstContentfulPaint: at(paints["first-contentful-paint"]),
        driver: at(probeAt),
        shown: at(shownAt),
        shownOnArrival: onArrival,
        painted: at(paintedAt),
      },
    });
  };
  // the floor notes when its first frame was painted (its script does nothing else)
  const floorPainted = () => Number(sessionStorage.getItem("quillon-bench-floor-painted"));
  const poll = (test) => new Promise((resolve) => (function tick() { test() ? resolve() : setTimeout(tick, 5); })());
  if (pending.shown === "floor") poll(floorPainted).then(() => finish(floorPainted(), floorPainted()));
  else {
    onArrival = shows[pending.shown]();
    until(() => shows[pending.shown]()).then(() => finish(performance.now()));
  }
})();
`;

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.min(low + 1, sorted.length - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
};

// The program, its web view processes and what they hold in memory.
function memoryOf(rootPid) {
  const parents = new Map();
  for (const name of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const tree = new Set([rootPid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grew = true;
      }
  }
  const processes = [];
  for (const pid of tree) {
    try {
      const exe = path.basename(fs.readlinkSync(`/proc/${pid}/exe`));
      if (exe !== "quillon" && !exe.startsWith("WebKit")) continue;
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0);
      processes.push({ pid, exe, rssKb: kb("Rss"), pssKb: kb("Pss") });
    } catch {}
  }
  return processes;
}

const webPids = (list) =>
  list
    .filter((p) => p.exe.startsWith("WebKitWeb"))
    .map((p) => p.pid)
    .sort()
    .join(" ");
// A web process that crashed is replaced and its page reloaded: the road may go on, and its figures lie.
const crashed = (now, cause) =>
  Object.assign(new Error(`the web process measured was replaced during the road (now ${now || "none"}): it crashed`, { cause }), { crash: true });

async function main() {
  const pages = process.env.QLN_HOSTED_PAGES;
  if (!process.env.QLN_PROGRAM || !pages) throw new Error("QLN_PROGRAM and QLN_HOSTED_PAGES must be set");
  buildPages(pages);
  const driver = path.join(os.tmpdir(), `qln-road-bench-driver-${process.pid}.js`);
  fs.writeFileSync(driver, `${fs.readFileSync(path.join(__dirname, "../tests/launcher/program/driver.js"), "utf8")}\n${PROBE}`);
  const env = { QLN_TEST_DRIVER: driver };
  const xvfb = await startXvfb();
  const hosted = await startHostedApp({ port: 3000, pages });
  const sink = await startSink();
  const printer = await startPrinterSink(PRINTER);
  let program;
  // the web process measured at the early floor; a crash replaces it
  let measured = "";
  let home;
  // A bench may share a loaded machine: each wait's last guard is long.
  const from = () => {
    const mark = sink.reports.length;
    return (match) => sink.waitFor(match, 600000, mark);
  };
  const state = (match) => (r) => r.event === "state" && match(r);
  const person = hosted.dataSet.staff.find((s) => s.role === "cashier" && s.branchId === "b-ikeja");
  try {
    // online once, so that the offline till has its cache and the PIN
    let next = from();
    program = await startProgram(xvfb.display, env);
    await next(state((r) => r.url === "http://localhost:3000/sign-in" && r.buttons.includes("Sign In")));
    sink.send({ fill: { label: "Email or phone number", text: person.email } });
    sink.send({ fill: { label: "Password", text: person.password } });
    await next((r) => r.event === "filled" && r.label === "Password");
    next = from();
    await sink.tap("Sign In");
    await next(state((r) => r.url === "http://localhost:3000/pos"));
    for (;;) {
      const keys = from();
      sink.send({ readKeys: "cache" });
      const { keys: have } = await keys((r) => r.event === "keys");
      if (["prices:b-ikeja", "staff:b-ikeja", "till-state", `credential:${person.id}`].every((k) => have.includes(k))) break;
    }
    await hosted.setMode("down");
    await program.close();
    home = program.home;
    fs.writeFileSync(
      path.join(home, "data/com.quillon.desktop/printer.json"),
      JSON.stringify({ connection: "network", ...PRINTER, paperWidth: "80", cashDrawer: true }),
    );

    next = from();
    program = await startProgram(xvfb.display, env, {}, { home });
    await next(state((r) => r.panels?.[0] === "offline"));
    sink.click("#offline-till");
    const first = person.name.split(" ")[0];
    await next(state((r) => r.url === `${LOCAL}/sign-in/offline` && r.buttons.some((b) => b.includes(first))));
    sink.send({ clickButton: first });
    next = from();
    for (const digit of person.pin) await sink.tap(digit);
    await next(state((r) => r.url === `${LOCAL}/pos` && r.buttons.includes("Take Payment")));

    const sellable = hosted.dataSet.products.filter((p) => p.status === "active" && p.schedule === "otc" && p.packs[0].gtin && p.packs[0].price);
    let scans = 0;
    const scan = async () => {
      const added = from();
      const id = `cart-${++scans}`;
      sink.send({ watch: { id, text: "1 item \u00b7 " } });
      sink.send({ type: { selector: SEARCH, text: sellable[scans % sellable.length].packs[0].gtin, enter: true } });
      await added((r) => r.event === "seen" && r.id === id);
    };
    const settled = async (match) => {
      const shown = await next(state(match));
      await sink.painted();
      return shown;
    };
    const goto = async (address, match) => {
      next = from();
      sink.send({ goto: address });
      return settled(match);
    };
    const atCounter = (r) => r.url === `${LOCAL}/pos` && r.buttons.includes("Take Payment");
    const atPay = (r) => r.url.startsWith(`${LOCAL}/pos/pay`) && r.buttons.some((b) => b.startsWith("Take \u20a6"));
    const atReceipt = (r) => r.url.startsWith(`${LOCAL}/pos/offline-receipt?`) && r.heading === "Payment Received";
    // the pay page with cash handed over, ready for "Take"; answers the take button's text
    const cashReady = async () => {
      const pay = await goto("/pos/pay", atPay);
      await sink.tap(pay.buttons.find((b) => /^\u20a6[\d,]+$/.test(b)));
      await sink.painted();
      return pay.buttons.find((b) => b.startsWith("Take \u20a6"));
    };
    const sell = async () => {
      const take = await cashReady();
      next = from();
      await sink.tap(take);
      await settled(atReceipt);
    };
    let lastReceipt = "";
    const measure = async (name, after) => {
      next = from();
      const done = from();
      sink.dispatch(`bench-${name}`);
      const result = await done((r) => r.event === "bench" && r.name === name);
      const shown = await settled(after);
      if (atReceipt(shown)) lastReceipt = shown.url.slice(LOCAL.length);
      return result;
    };
    const isFloor = (page) => (r) => r.url.startsWith(`${LOCAL}/bench-floor/${page}`);

    const kinds = {
      "counter -> pay": { real: "real-pay", base: "floor-pay" },
      "pay -> receipt": { real: "real-receipt", base: "floor-receipt" },
      "receipt -> counter": { real: "real-counter", base: "floor-counter" },
      "P-b sale": { real: "real-receipt", base: "direct-receipt" },
    };
    const results = Object.fromEntries(Object.keys(kinds).map((k) => [k, []]));
    // one sale first, so that there is a queued sale to open directly
    await settled(atCounter);
    // the web view's memory on the counter's floor document before any sale (the early floor)
    await goto("/bench-floor/pos/", isFloor("pos/"));
    const floorEarly = memoryOf(program.pid);
    measured = webPids(floorEarly);
    await goto("/pos", atCounter);
    const firstSearch = await (async () => {
      const done = from();
      sink.dispatch("bench-keys-search");
      return (await done((r) => r.event === "bench" && r.name === "keys-search")).delays;
    })();
    await scan();
    await sell();
    await goto("/pos", atCounter);
    // typing on a counter document just opened: its first search reads the catalogue
    const echoes = { search: [], plain: [], firstSearch: [] };
    const keys = async (target) => {
      const done = from();
      sink.dispatch(`bench-keys-${target}`);
      return (await done((r) => r.event === "bench" && r.name === `keys-${target}`)).delays;
    };
    for (let round = 0; round < WARMUP + ROUNDS; round++) {
      const realFirst = round % 2 === 1;
      const got = {};
      const typed = realFirst ? [await keys("plain"), await keys("search")] : [await keys("search"), await keys("plain")];
      if (round >= WARMUP) {
        const [search, plain] = realFirst ? [typed[1], typed[0]] : typed;
        echoes.search.push(...search);
        echoes.plain.push(...plain);
      }
      // counter -> pay, from the counter with one line in the cart
      await scan();
      await sink.painted();
      if (realFirst) {
        got["real-pay"] = await measure("real-pay", atPay);
        await goto("/pos", atCounter);
        got["floor-pay"] = await measure("floor-pay", isFloor("pos/pay"));
      } else {
        got["floor-pay"] = await measure("floor-pay", isFloor("pos/pay"));
        await goto("/pos", atCounter);
        got["real-pay"] = await measure("real-pay", atPay);
      }
      // pay -> receipt, and the receipt opened directly, from the pay page with cash handed over
      await cashReady();
      if (realFirst) {
        got["real-receipt"] = await measure("real-receipt", atReceipt);
        await goto("/pos", atCounter);
        await scan();
        await cashReady();
        got["floor-receipt"] = await measure("floor-receipt", isFloor("pos/offline-receipt"));
        await cashReady();
        got["direct-receipt"] = await measure("direct-receipt", atReceipt);
        await sell(); // the second cart, unmeasured
      } else {
        got["floor-receipt"] = await measure("floor-receipt", isFloor("pos/offline-receipt"));
        await cashReady();
        got["direct-receipt"] = await measure("direct-receipt", atReceipt);
        await cashReady();
        got["real-receipt"] = await measure("real-receipt", atReceipt);
      }
      // receipt -> counter, from the receipt of the sale just made
      if (realFirst) {
        got["real-counter"] = await measure("real-counter", atCounter);
        await goto(lastReceipt, atReceipt);
        got["floor-counter"] = await measure("floor-counter", isFloor("pos/"));
        await goto("/pos", atCounter);
      } else {
        got["floor-counter"] = await measure("floor-counter", isFloor("pos/"));
        await goto(lastReceipt, atReceipt);
        got["real-counter"] = await measure("real-counter", atCounter);
      }
      if (round < WARMUP) continue;
      const line = [];
      for (const [kind, { real, base }] of Object.entries(kinds)) {
        results[kind].push({ real: got[real], base: got[base] });
        line.push(`${kind} ${got[real].ms}/${got[base].ms} ms`);
      }
      process.stdout.write(`  round ${round - WARMUP + 1} (${realFirst ? "press first" : "base first"}): ${line.join(", ")}\n`);
    }
    const goals = { "counter -> pay": 1.5, "pay -> receipt": 1.5, "receipt -> counter": 1.5, "P-b sale": 1.3 };
    const against = { "P-b sale": "the receipt opened directly" };
    for (const [kind, pairs] of Object.entries(results)) {
      const ratios = pairs.map((p) => p.real.ms / p.base.ms);
      const median = (pick) => Math.round(quantile(pairs.map(pick), 0.5));
      // the lower bound: the real page's first contentful paint, the base's own paint when it has no text
      const low = pairs.map((p) => (p.real.timeline.firstContentfulPaint ?? p.real.ms) / (p.base.timeline.firstContentfulPaint ?? p.base.ms));
      const arrived = pairs.filter((p) => p.real.timeline.shownOnArrival).length;
      process.stdout.write(
        `${kind}: press -> painted against ${against[kind] ?? "its floor"}: median ratio ${quantile(ratios, 0.5).toFixed(2)} ` +
          `(middle half ${quantile(ratios, 0.25).toFixed(2)}-${quantile(ratios, 0.75).toFixed(2)}, range ${quantile(ratios, 0).toFixed(2)}-${quantile(ratios, 1).toFixed(2)}, ` +
          `${pairs.length} pairs; medians ${median((p) => p.real.ms)} ms against ${median((p) => p.base.ms)} ms; goal <= ${goals[kind]}); ` +
          `by first contentful paint ${quantile(low, 0.5).toFixed(2)} (middle half ${quantile(low, 0.25).toFixed(2)}-${quantile(low, 0.75).toFixed(2)}); ` +
          `shown before the driver came in ${arrived} of ${pairs.length}\n`,
      );
      // the round whose ratio is the median's, and each mark's median over the rounds, from the press (ms)
      const middle = pairs[ratios.indexOf([...ratios].sort((x, y) => x - y)[Math.floor((ratios.length - 1) / 2)])];
      const timeline = (t) => Object.entries(t).map(([k, v]) => `${k} ${v}`).join(", ");
      const medians = (side) =>
        Object.keys(middle[side].timeline)
          .filter((k) => typeof middle[side].timeline[k] === "number")
          .map((k) => {
            const values = pairs.map((p) => p[side].timeline[k]).filter((v) => typeof v === "number");
            return `${k} ${values.length ? Math.round(quantile(values, 0.5)) : "-"}`;
          })
          .join(", ");
      process.stdout.write(
        `    timeline of the median round, pressed: ${timeline(middle.real.timeline)}\n` +
          `    timeline of the median round, ${kinds[kind].base}: ${timeline(middle.base.timeline)}\n` +
          `    median of each mark, pressed: ${medians("real")}\n    median of each mark, ${kinds[kind].base}: ${medians("base")}\n`,
      );
    }
    const p95 = (values) => Math.round(quantile(values, 0.95));
    const ms = (values) => values.map((v) => Math.round(v)).join(" ");
    process.stdout.write(
      `key echo, due -> painted: counter search p95 ${p95(echoes.search)} ms (median ${Math.round(quantile(echoes.search, 0.5))}), ` +
        `plain input on the same page p95 ${p95(echoes.plain)} ms (median ${Math.round(quantile(echoes.plain, 0.5))}); ` +
        `ratio of the p95s ${(quantile(echoes.search, 0.95) / quantile(echoes.plain, 0.95)).toFixed(2)} (goal <= 1.5; ${echoes.search.length} keys each, ` +
        `each counter document's first search); the first search after the offline sign-in, each key: ${ms(firstSearch)} ms\n`,
    );
    process.stdout.write(`drawer kicks at the printer: ${printer.jobs.length}\n`);

    // the counter with a 20-line cart
    for (let line = 1; line <= 20; line++) {
      const added = from();
      sink.send({ watch: { id: `line-${line}`, text: `${line} item${line === 1 ? "" : "s"} \u00b7 ` } });
      sink.send({ type: { selector: SEARCH, text: sellable[line - 1].packs[0].gtin, enter: true } });
      await added((r) => r.event === "seen" && r.id === `line-${line}`);
    }
    await sink.painted();
    const processes = memoryOf(program.pid);
    const sum = (key) => Math.round(processes.reduce((total, p) => total + p[key], 0) / 1024);
    const each = processes.map((p) => `${p.exe} ${Math.round(p.rssKb / 1024)}/${Math.round(p.pssKb / 1024)}`).join(", ");
    process.stdout.write(`memory on the counter with a 20-line cart: RSS ${sum("rssKb")} MiB, PSS ${sum("pssKb")} MiB (RSS/PSS MiB: ${each})\n`);
    // the same processes on the counter's floor document: early (before any sale) and now, the cart left as it is
    await goto("/bench-floor/pos/", isFloor("pos/"));
    const floorLate = memoryOf(program.pid);
    const web = (list) => list.filter((p) => p.exe.startsWith("WebKitWeb")).reduce((total, p) => total + p.pssKb, 0);
    const mib = (kb) => Math.round(kb / 1024);
    process.stdout.write(
      `web process PSS on the counter with a 20-line cart ${mib(web(processes))} MiB against its floor document ${mib(web(floorEarly))} MiB ` +
        `before any sale, ratio ${(web(processes) / web(floorEarly)).toFixed(2)} (goal <= 1.5); ` +
        `the floor document again at the end ${mib(web(floorLate))} MiB (what the web process keeps from the pages before)\n`,
    );
    if (webPids(floorLate) !== measured) throw crashed(webPids(floorLate));
  } catch (error) {
    if (process.env.QLN_BENCH_REPORTS) fs.writeFileSync(process.env.QLN_BENCH_REPORTS, sink.reports.map((r) => JSON.stringify(r).slice(0, 400)).join("\n"));
    // a step that never ends may be a page reloaded under it
    const now = program ? webPids(memoryOf(program.pid)) : measured;
    throw measured && now !== measured && !error.crash ? crashed(now, error) : error;
  } finally {
    await program?.stop();
    if (home) fs.rmSync(home, { recursive: true, force: true });
    await printer.close();
    await sink.close();
    await hosted.close();
    xvfb.process.kill();
    fs.rmSync(driver, { force: true });
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    process.stderr.write(`road-bench: ${error.stack ?? error}\n`);
    process.exit(1);
  },
);
