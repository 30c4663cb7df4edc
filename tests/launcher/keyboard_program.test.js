"use strict";
// The till by keyboard alone in the real program: key presses reach the window
// through the X server as a keyboard's do (xdotool), and no pointer touches it.
// The cashier signs in online on the hosted app's page (the focus starts on its
// first field), the connection goes, and from "Open Offline Till" on the
// launcher an offline sale is made, paid and received; a scan on "Payment
// Received" starts the next sale with its item. Runs in a network namespace of
// its own (tests/launcher/CMakeLists.txt): the stand-in hosted app on
// localhost:3000, its API on localhost:3002, the page driver's sink on
// localhost:3001. Screenshots land in tests/output/keyboard/.

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFile } = require("node:child_process");
const { promisify } = require("node:util");
const { PROGRAM, startProgram, since, state, cacheHolds, offlineNeeds, startRoad } = require("./program/harness.js");

const run = promisify(execFile);
const SHOTS = path.resolve(__dirname, "../output/keyboard");
const PAGES = process.env.QLN_HOSTED_PAGES;
const LOCAL = "quillon://localhost";
const HOSTED = "http://localhost:3000";
const SEARCH = "Scan a barcode, or enter a product name";
// How long a long press holds a key on the page it opened: past the display
// server's repeat delay (660 ms), so the key repeats there.
const HELD_MS = 1500;

describe("the till by keyboard alone", { skip: (!PROGRAM && "QLN_PROGRAM is not set") || (!PAGES && "QLN_HOSTED_PAGES is not set") }, () => {
  let xvfb;
  let hosted;
  let sink;
  let program;
  let home;
  let snap;
  let stop;

  const from = () => since(sink);
  const cashier = () => hosted.dataSet.staff.find((s) => s.role === "cashier" && s.branchId === "b-ikeja");
  const latest = () => [...sink.reports].reverse().find((r) => r.event === "state");

  const xdotool = (...args) => run("xdotool", args, { env: { ...process.env, DISPLAY: xvfb.display } });
  // The program's window, once it is mapped; it has the keyboard's focus from then on.
  async function focusWindow() {
    for (;;) {
      const found = await xdotool("search", "--onlyvisible", "--name", "^Quillon$").catch(() => ({ stdout: "" }));
      const id = found.stdout.trim().split("\n")[0];
      if (id) return xdotool("windowfocus", "--sync", id);
      await sink.painted().catch(() => {});
    }
  }
  const press = (...keys) => xdotool("key", "--delay", "40", ...keys);
  // A person types at a keyboard; a scanner sends its burst at once.
  const type = (text, delay = 40) => xdotool("type", "--delay", String(delay), text);

  // Tab (or Shift+Tab) until the focus is on `name` (a text, or a test of the focus's text).
  async function tabTo(name, key = "Tab") {
    const there = typeof name === "function" ? name : (focus) => focus === name;
    for (let presses = 0; presses < 12; presses++) {
      if (there(latest()?.focus ?? null)) return;
      const next = from();
      const before = latest()?.focus;
      await press(key);
      await next(state((r) => r.focus !== before));
    }
    assert.fail(`Tab never reached ${name}; the focus is on ${latest()?.focus}`);
  }

  let watches = 0;
  async function seen(text) {
    const next = from();
    const id = `${++watches}-${text}`;
    sink.send({ watch: { id, text } });
    await next((r) => r.event === "seen" && r.id === id);
  }

  before(async () => {
    ({ xvfb, hosted, sink, snap, stop } = await startRoad(PAGES, SHOTS));
  });

  after(async () => {
    await stop?.(program);
    if (home) fs.rmSync(home, { recursive: true, force: true });
  });

  test("online, the sign-in's first field has the focus; the cashier signs in and the till caches what it needs", async () => {
    const next = from();
    program = await startProgram(xvfb.display);
    home = program.home;
    await next(state((r) => r.url === `${HOSTED}/sign-in` && r.focus === "Email or phone number"));
    await focusWindow();
    const person = cashier();
    await type(person.email);
    await tabTo("Password");
    await type(person.password);
    await tabTo("Keep me signed in");
    await press("space");
    await snap("sign-in-online");
    const atCounter = from();
    await tabTo("Sign In");
    await press("Return");
    await atCounter(state((r) => r.url === `${HOSTED}/pos` && r.buttons.includes("Take Payment")));
    await cacheHolds(sink, offlineNeeds(person));
    await hosted.setMode("down");
    await program.close();
  });

  test("offline, from Open Offline Till to the next sale started by a scan on Payment Received", async () => {
    const person = cashier();
    const scanned = hosted.dataSet.products.find((p) => p.status === "active" && p.genericName === "Vitamin C" && p.strength === "1000mg");
    const gtin = scanned.packs.find((k) => k.canSell && k.price && k.gtin).gtin;
    const mark = sink.reports.length;
    const next = from();
    program = await startProgram(xvfb.display, {}, {}, { home });
    await next(state((r) => r.panels?.[0] === "offline"));
    await focusWindow();
    await snap("launcher-no-internet");

    const atSignIn = from();
    await tabTo("Open Offline Till");
    await press("Return");
    const first = person.name.split(" ")[0];
    await atSignIn(state((r) => r.url === `${LOCAL}/sign-in/offline` && r.buttons.some((b) => b.includes(first))));
    await tabTo((focus) => focus?.includes(first) === true);
    await press("Return");
    await snap("offline-sign-in");
    const atCounter = from();
    await type(person.pin, 80);
    await atCounter(state((r) => r.url === `${LOCAL}/pos` && r.focus === SEARCH));

    // a search taken by Enter, then a scanner's burst
    const listed = from();
    await type("Paracetamol");
    await listed(state((r) => r.options?.length > 0 && r.options[0].startsWith("Paracetamol")));
    await press("Return");
    await seen("1 item \u00b7 ");
    const picked = from();
    await type(gtin, 5);
    await press("Return");
    await seen("2 items \u00b7 ");
    // F8 waits for the batches the sale takes: both lines name theirs
    await picked(state((r) => r.rows?.length === 2 && r.rows.every((row) => row[0].includes(" \u00b7 batch "))));
    await snap("cart");

    // A scan on the pay page, where "Handed over" has the focus, is never the
    // cash: read as a scanner's burst it goes back to the counter and joins the
    // sale; typed too slowly for one, the amount asks for a second look.
    const atPay = from();
    await press("F8");
    await atPay(state((r) => r.url === `${LOCAL}/pos/pay?method=cash` && r.focus === "Handed over"));
    const scannedThere = from();
    await type(gtin, 5);
    await press("Return");
    const after = await scannedThere(state((r) => (r.url === `${LOCAL}/pos` && r.focus === SEARCH) || r.buttons.includes("Correct the Amount")));
    await snap("scan-on-pay-page");
    const atPayAgain = from();
    if (after.url === `${LOCAL}/pos`) {
      await seen("2 items \u00b7 3 units");
      await press("F8");
    } else {
      await press("Return");
      await scannedThere(state((r) => !r.buttons.includes("Correct the Amount") && r.focus === "Handed over"));
      await press("ctrl+a", "BackSpace");
    }
    await atPayAgain(state((r) => r.url === `${LOCAL}/pos/pay?method=cash` && r.focus === "Handed over"));
    // A long press: Enter stays down through the page change, and the display
    // server repeats it on "Payment Received", where "New Sale" has the focus.
    const atReceipt = from();
    await xdotool("keydown", "Return");
    await atReceipt(
      state((r) => r.url === `${LOCAL}/pos/offline-receipt?n=IK-T2-0001` && r.heading === "Payment Received" && r.focus === "New Sale"),
    );
    await new Promise((resolve) => setTimeout(resolve, HELD_MS));
    await xdotool("keyup", "Return");
    await sink.painted();
    assert.equal(latest().url, `${LOCAL}/pos/offline-receipt?n=IK-T2-0001`);
    assert.equal(latest().heading, "Payment Received");
    await snap("payment-received");

    // No printer is saved: Print Receipt opens the printer dialog, and Escape closes it.
    await tabTo("Print Receipt", "shift+Tab");
    const atDialog = from();
    await press("Return");
    await atDialog(state((r) => r.buttons.includes("Save Printer")));
    await snap("printer-dialog");
    const closed = from();
    await press("Escape");
    await closed(state((r) => !r.buttons.includes("Save Printer") && r.focus === "Print Receipt"));

    // The next customer's first scan, on Payment Received.
    const atNext = from();
    await type(gtin, 5);
    await press("Return");
    await atNext(state((r) => r.url === `${LOCAL}/pos`));
    await seen("1 item \u00b7 ");
    await snap("next-sale");

    const read = from();
    sink.send({ readStore: "queue" });
    const { values } = await read((r) => r.event === "store" && r.part === "queue");
    assert.deepEqual(values.map((q) => q.offlineNumber), ["IK-T2-0001"]);
    const names = values[0].summary.lines.map((l) => l.name);
    assert.equal(names.length, 2);
    assert.ok(names[0].startsWith("Paracetamol") && names[1].startsWith("Vitamin C 1000mg"), JSON.stringify(names));
    // Not one press of a pointer on any page of the road.
    const pressed = sink.reports.slice(mark).filter((r) => r.event === "state" && r.pointers > 0);
    assert.deepEqual(pressed, []);
  });
});
