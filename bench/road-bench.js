"use strict";
// The offline road in the real program, measured (bench/run-road-bench runs it
// in the namespaces the road test uses):
//  - an offline cash sale, "Take" pressed on /pos/pay until the receipt page
//    shows "Payment Received" (the drawer kick to the saved network printer on
//    the way), against a plain document load of the launcher page in the same
//    window: paired rounds, the order alternating; the median of the per-pair
//    ratios with quartiles and range;
//  - the resident memory of the program and its web view processes on the
//    counter page with a 20-line cart: RSS and PSS.
//
//   node bench/road-bench.js [rounds, default 12]
// Needs QLN_PROGRAM (an automation build for http://localhost:3000) and
// QLN_HOSTED_PAGES (a folder for the stand-in's page build).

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

// Runs beside the page driver in every document: times what it is told to
// from the moment it acts until the document it waits for is shown (in the
// document, then two frames). The start survives the load in session storage.
const PROBE = `
(() => {
  if (window.__quillonBench) return;
  window.__quillonBench = true;
  const KEY = "quillon-bench";
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const report = (extra) =>
    fetch("http://localhost:3001/report", { method: "POST", mode: "no-cors", body: JSON.stringify({ event: "bench", ...extra }) });
  const shows = { sale: () => document.querySelector("h1")?.textContent === "Payment Received", load: () => true };
  const start = (name) => sessionStorage.setItem(KEY, JSON.stringify({ name, at: Date.now() }));
  addEventListener("bench-sale", () => {
    const take = [...document.querySelectorAll("button")].find((b) => b.textContent.trim().startsWith("Take \\u20a6") && !b.disabled);
    start("sale");
    take.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    take.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
    take.click();
  });
  addEventListener("bench-load", () => {
    start("load");
    location.assign("/");
  });
  const pending = JSON.parse(sessionStorage.getItem(KEY) || "null");
  if (!pending) return;
  sessionStorage.removeItem(KEY);
  const finish = async () => {
    await frames();
    report({ name: pending.name, ms: Date.now() - pending.at, documentMs: performance.now() });
  };
  const ready = () => {
    if (!shows[pending.name]()) return false;
    finish();
    return true;
  };
  const whenLoaded = () => {
    if (ready()) return;
    const seen = new MutationObserver(() => ready() && seen.disconnect());
    seen.observe(document, { childList: true, subtree: true, characterData: true });
  };
  if (document.readyState === "loading") addEventListener("DOMContentLoaded", whenLoaded);
  else whenLoaded();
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
  let home;
  const from = () => {
    const mark = sink.reports.length;
    return (match) => sink.waitFor(match, undefined, mark);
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
    const scan = async (gtin, lines) => {
      const added = from();
      sink.send({ watch: { id: `cart-${lines}`, text: `${lines} item${lines === 1 ? "" : "s"} \u00b7 ` } });
      sink.send({ type: { selector: 'input[placeholder="Scan a barcode, or enter a product name"]', text: gtin, enter: true } });
      await added((r) => r.event === "seen" && r.id === `cart-${lines}`);
    };
    const toPay = async () => {
      const atPay = from();
      await sink.tap("Take Payment");
      const pay = await atPay(state((r) => r.url.startsWith(`${LOCAL}/pos/pay`) && r.buttons.some((b) => b.startsWith("Take \u20a6"))));
      await sink.tap(pay.buttons.find((b) => /^\u20a6[\d,]+$/.test(b)));
    };
    const measure = async (name) => {
      const done = from();
      sink.dispatch(`bench-${name}`);
      return done((r) => r.event === "bench" && r.name === name);
    };
    const atCounter = async () => {
      const back = from();
      sink.send({ goto: "/pos" });
      await back(state((r) => r.url === `${LOCAL}/pos` && r.buttons.includes("Take Payment")));
    };

    const pairs = [];
    for (let round = 0; round < WARMUP + ROUNDS; round++) {
      await scan(sellable[round % sellable.length].packs[0].gtin, 1);
      await toPay();
      let sale;
      let load;
      if (round % 2 === 0) {
        sale = await measure("sale");
        load = await measure("load");
      } else {
        load = await measure("load");
        const again = from();
        sink.send({ goto: "/pos/pay?method=cash" });
        const pay = await again(state((r) => r.url.startsWith(`${LOCAL}/pos/pay`) && r.buttons.some((b) => b.startsWith("Take \u20a6"))));
        await sink.tap(pay.buttons.find((b) => /^\u20a6[\d,]+$/.test(b)));
        sale = await measure("sale");
      }
      if (round >= WARMUP) {
        pairs.push({ sale: sale.ms, receiptDocument: sale.documentMs, load: load.ms });
        process.stdout.write(`  round ${round - WARMUP + 1}: sale ${sale.ms} ms (receipt document ${Math.round(sale.documentMs)} ms), launcher load ${load.ms} ms, ratio ${(sale.ms / load.ms).toFixed(2)}\n`);
      }
      await atCounter();
    }
    const ratios = pairs.map((p) => p.sale / p.load);
    const median = (key) => Math.round(quantile(pairs.map((p) => p[key]), 0.5));
    process.stdout.write(
      `offline cash sale, Take pressed -> receipt shown, against a launcher page load: median ratio ${quantile(ratios, 0.5).toFixed(2)} ` +
        `(quartiles ${quantile(ratios, 0.25).toFixed(2)}-${quantile(ratios, 0.75).toFixed(2)}, range ${quantile(ratios, 0).toFixed(2)}-${quantile(ratios, 1).toFixed(2)}, ` +
        `${pairs.length} pairs; medians ${median("sale")} ms against ${median("load")} ms, the receipt document from its navigation start ${median("receiptDocument")} ms); ` +
        `drawer kicks at the printer: ${printer.jobs.length}\n`,
    );

    // the counter with a 20-line cart
    for (let line = 1; line <= 20; line++) await scan(sellable[line - 1].packs[0].gtin, line);
    await sink.painted();
    const processes = memoryOf(program.pid);
    const sum = (key) => Math.round(processes.reduce((total, p) => total + p[key], 0) / 1024);
    const each = processes.map((p) => `${p.exe} ${Math.round(p.rssKb / 1024)}/${Math.round(p.pssKb / 1024)}`).join(", ");
    process.stdout.write(`memory on the counter with a 20-line cart: RSS ${sum("rssKb")} MiB, PSS ${sum("pssKb")} MiB (RSS/PSS MiB: ${each})\n`);
  } catch (error) {
    if (process.env.QLN_BENCH_REPORTS) fs.writeFileSync(process.env.QLN_BENCH_REPORTS, sink.reports.map((r) => JSON.stringify(r).slice(0, 400)).join("\n"));
    throw error;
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
