"use strict";
// The offline till in the real program: every exported page drawn from the
// compiled-in table; the worked example paid in cash at /pos/pay, the drawer
// kick and the printed receipt arriving at a receipt printer on the shop's
// network (a sink on 192.168.1.50:9100 inside the test's network namespace),
// byte for byte as the native encoder writes them.

const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { startHostedApp } = require("../fixtures/hosted-app/server.js");
const { builtTool } = require("./harness.js");
const { PROGRAM, startSink, startXvfb, startProgram, startPrinterSink, settledScreenshot, showing } = require("./program/harness.js");

const ROOT = path.resolve(__dirname, "../..");
const FIXTURES = path.join(ROOT, "tests/fixtures");
const PRINTER = { host: "192.168.1.50", port: 9100 };
const DRAWER_KICK = Buffer.from([0x1b, 0x40, 0x1b, 0x70, 0x00, 0x19, 0xfa]);
const LOCAL = "quillon://localhost";
const PAGES = path.join(ROOT, "web/till/dist");

// The exported documents the program's asset table is made from, with their titles.
function exportedPages(dir = PAGES, route = "") {
  return fs.readdirSync(path.join(dir, route), { withFileTypes: true }).flatMap((entry) => {
    if (entry.isDirectory()) return exportedPages(dir, `${route}/${entry.name}`);
    if (entry.name !== "index.html" || route === "") return [];
    const html = fs.readFileSync(path.join(dir, route, entry.name), "utf8");
    return [{ route, title: /<title>([^<]*)<\/title>/.exec(html)[1], guarded: html.includes('class="shell-wait"') }];
  });
}

const seedOf = (example, { locked = false } = {}) => {
  const session = JSON.parse(example.localStorage["qln-session"]);
  return {
    localStorage: { ...example.localStorage, "qln-session": JSON.stringify({ ...session, locked }) },
    store: Object.entries(example.store).flatMap(([part, entries]) => Object.entries(entries).map(([key, value]) => [part, key, value])),
  };
};

const receiptTime = (iso) =>
  new Intl.DateTimeFormat("en-GB", {
    day: "numeric",
    month: "short",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
    timeZone: "Africa/Lagos",
  }).format(new Date(iso));

describe("an offline sale in the program", { skip: !PROGRAM && "QLN_PROGRAM is not set" }, () => {
  let xvfb;
  let hosted;
  let sink;
  let printer;
  let program;

  before(async () => {
    xvfb = await startXvfb();
    hosted = await startHostedApp({ port: 3000, mode: "down" });
    printer = await startPrinterSink(PRINTER);
  });

  // A sink per test: waits read every report from the start, and the first
  // test's reports would answer the next test's waits before its program drew.
  beforeEach(async () => {
    sink = await startSink();
  });

  afterEach(async () => {
    await program?.stop();
    program = undefined;
    await sink?.close();
  });

  after(async () => {
    await printer?.close();
    await hosted?.close();
    xvfb?.process.kill();
  });

  test("draws every exported page offline from the compiled-in table", async () => {
    program = await startProgram(xvfb.display);
    await sink.waitFor(showing("offline"));
    sink.click("#offline-till");
    await sink.waitFor((r) => r.event === "state" && r.url === `${LOCAL}/sign-in/offline`);
    const example = JSON.parse(fs.readFileSync(path.join(FIXTURES, "till/worked-example.json"), "utf8"));
    const pages = exportedPages();
    assert.ok(pages.length >= 12, `only ${pages.length} exported pages`);
    const open = async ({ route, title }) => {
      const from = sink.reports.length;
      sink.send({ goto: route });
      await sink.waitFor((r) => r.event === "state" && r.url === `${LOCAL}${route}` && r.title === title && r.drawn, undefined, from);
      await settledScreenshot(sink, xvfb.display, `page${route.replaceAll("/", "-")}`);
    };
    const seed = async (state) => {
      const from = sink.reports.length;
      sink.send({ seed: state });
      await sink.waitFor((r) => r.event === "seeded", undefined, from);
    };
    // no session: the pages anyone may open; the locked page wants a locked session
    for (const page of pages.filter((p) => !p.guarded && p.route !== "/locked")) await open(page);
    await seed(seedOf(example));
    for (const page of pages.filter((p) => p.guarded)) await open(page);
    await seed(seedOf(example, { locked: true }));
    await open(pages.find((p) => p.route === "/locked"));
  });

  test("cash at /pos/pay kicks the drawer and prints the receipt the encoder writes", async () => {
    const settings = { connection: "network", ...PRINTER, paperWidth: "80", cashDrawer: true };
    program = await startProgram(xvfb.display, {}, {
      "config/com.quillon.desktop/printer.json": JSON.stringify(settings),
    });
    await sink.waitFor(showing("offline"));
    sink.click("#offline-till");
    await sink.waitFor((r) => r.event === "state" && r.url === `${LOCAL}/sign-in/offline`);

    const example = JSON.parse(fs.readFileSync(path.join(FIXTURES, "till/worked-example.json"), "utf8"));
    const store = Object.entries(example.store).flatMap(([part, entries]) =>
      Object.entries(entries).map(([key, value]) => [part, key, value]),
    );
    sink.send({ seed: { localStorage: example.localStorage, store } });
    await sink.waitFor((r) => r.event === "seeded");
    sink.send({ goto: "/pos/pay" });
    await sink.waitFor((r) => r.event === "state" && r.url === `${LOCAL}/pos/pay` && r.heading === "Take payment");
    await settledScreenshot(sink, xvfb.display, "till-pay");

    // ₦2,000 handed over for ₦1,500: the quick-cash button, then the take button.
    await sink.tap("\u20a62,000");
    await sink.tap("Take \u20a61,500.00");
    const receipt = await sink.waitFor(
      (r) => r.event === "state" && r.url.startsWith(`${LOCAL}/pos/offline-receipt`) && r.heading === "Payment Received",
    );
    assert.equal(receipt.url, `${LOCAL}/pos/offline-receipt?n=VI-T2-0001`);
    const [kick] = await printer.waitForJobs(1);
    assert.deepEqual(kick, DRAWER_KICK);

    sink.send({ readStore: "queue" });
    const { values } = await sink.waitFor((r) => r.event === "store" && r.part === "queue");
    assert.equal(values.length, 1);
    const [sale] = values;

    await sink.tap("Print Receipt");
    const [, printed] = await printer.waitForJobs(2);
    const expected = JSON.parse(fs.readFileSync(path.join(FIXTURES, "receipts/offline-sale.json"), "utf8"));
    expected.lines[1].text = `Sale ${sale.offlineNumber}`;
    expected.lines[2].text = receiptTime(sale.clientAt);
    const bytes = execFileSync(builtTool("QLN_ENCODE_RECEIPT_TOOL", "tests/escpos/encode_receipt_tool"), ["80"], { input: JSON.stringify(expected) });
    assert.equal(printed.toString("latin1"), bytes.toString("latin1"));
    await settledScreenshot(sink, xvfb.display, "till-receipt");
  });
});
