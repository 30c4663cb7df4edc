"use strict";
// The whole till in the real program, as its users meet it: a cashier signs in
// online on the shared till, the offline cache fills, and a PIN unlock keeps
// her signed in; the connection goes;
// the till sells offline (search, scanner, cash with change), prints to a
// network printer saved on the way and kicks the drawer; the queued sales
// survive a SIGKILL; the connection returns and the hosted pages sync them,
// once; an online sale whose answer is cut is recorded once. Runs in a network namespace of its own (tests/launcher/CMakeLists.txt):
// the stand-in hosted app on localhost:3000, its API on localhost:3002, the
// page driver's sink on localhost:3001, the printer on 192.168.1.50:9100.
// Screenshots of every step land in tests/output/road/.

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { receiptText } = require("../fixtures/printer-sink/escpos-text.js");
const { builtTool } = require("./harness.js");
const { PROGRAM, DEADLINE_MS, startProgram, startPrinterSink, since, state, cacheHolds, offlineNeeds, startRoad } = require("./program/harness.js");

const ROOT = path.resolve(__dirname, "../..");
const SHOTS = path.join(ROOT, "tests/output/road");
const PAGES = process.env.QLN_HOSTED_PAGES;
const PRINTER = { host: "192.168.1.50", port: 9100 };
const DRAWER_KICK = Buffer.from([0x1b, 0x40, 0x1b, 0x70, 0x00, 0x19, 0xfa]);
const LOCAL = "quillon://localhost";
const HOSTED = "http://localhost:3000";
const SEARCH = { selector: 'input[placeholder="Scan a barcode, or enter a product name"]' };

const naira = (kobo) => `\u20a6${(kobo / 100).toLocaleString("en-NG")}`;

// The store file as the program left it: the values of one part.
function storeFile(home, part) {
  const file = path.join(home, "data/com.quillon.desktop/offline.sqlite3");
  const out = execFileSync("sqlite3", ["-json", `file:${file}?mode=ro`, `SELECT key, value FROM entries WHERE part = '${part}' ORDER BY key`], {
    encoding: "utf8",
  });
  return out.trim() === "" ? [] : JSON.parse(out).map((row) => ({ key: row.key, value: JSON.parse(row.value) }));
}

describe("the whole till in the program", { skip: (!PROGRAM && "QLN_PROGRAM is not set") || (!PAGES && "QLN_HOSTED_PAGES is not set") }, () => {
  let xvfb;
  let hosted;
  let sink;
  let printer;
  let program;
  let home;
  let snap;
  let stop;
  const sales = [];

  const from = () => since(sink);
  const cashier = () => hosted.dataSet.staff.find((s) => s.role === "cashier" && s.branchId === "b-ikeja");
  const product = (match) => hosted.dataSet.products.find((p) => p.status === "active" && match(p));
  const firstPack = (p) => p.packs.find((k) => k.canSell && k.price);

  // The stand-in's control port, as a person walking the road by hand uses it.
  async function standIn(what, method = "GET") {
    const answer = await fetch(`${hosted.control}${what}`, { method });
    assert.equal(answer.status, 200);
    return answer.json();
  }

  async function readStore(part) {
    const next = from();
    sink.send({ readStore: part });
    return (await next((r) => r.event === "store" && r.part === part)).values;
  }

  // Until the queue holds what `done` wants; each read waits for the last.
  async function queueUntil(done) {
    const until = Date.now() + DEADLINE_MS;
    for (;;) {
      const values = await readStore("queue");
      if (done(values)) return values;
      if (Date.now() > until) assert.fail(`the queue never came to hold what was wanted: ${JSON.stringify(values)}`);
    }
  }

  async function startTill() {
    const next = from();
    program = await startProgram(xvfb.display, {}, {}, home ? { home } : {});
    home ??= program.home;
    return next;
  }

  // The offline sign-in: the cashier's name, then the PIN on the pad (its keys
  // are dead while a PIN is being checked). The right PIN loads the counter as
  // a new document; the toast shown just before is reported from there.
  async function signInOffline(next, { wrongPinFirst = false } = {}) {
    const launcher = await next(state((r) => r.panels?.[0] === "offline"));
    assert.ok(launcher.texts.includes("No Internet Connection"), JSON.stringify(launcher.texts));
    const atSignIn = from();
    sink.click("#offline-till");
    const person = cashier();
    const first = person.name.split(" ")[0];
    await atSignIn(state((r) => r.url === `${LOCAL}/sign-in/offline` && r.buttons.some((b) => b.includes(first))));
    if (wrongPinFirst) await snap("offline-sign-in");
    sink.send({ clickButton: first });
    const pin = async (digits) => {
      for (const digit of digits) await sink.tap(digit);
    };
    if (wrongPinFirst) {
      const wrong = from();
      sink.send({ watch: { id: "wrong-pin", text: "Incorrect PIN. 4 attempts remaining." } });
      await pin(person.pin === "1111" ? "2222" : "1111");
      await wrong((r) => r.event === "seen" && r.id === "wrong-pin");
      await snap("offline-sign-in-wrong-pin");
    }
    const signedIn = from();
    sink.send({ watch: { id: "signed-in", text: `Signed in offline as ${person.name}` } });
    await pin(person.pin);
    const counter = await signedIn(
      state((r) => r.url === `${LOCAL}/pos` && r.buttons.includes("Take Payment") && r.buttons.some((b) => b.includes(person.name))),
    );
    await signedIn((r) => r.event === "seen" && r.id === "signed-in");
    return counter;
  }

  // Searches (Enter takes the first row, which must show the texts `first`) or scans at
  // the counter until the sale counts `lines` lines.
  async function addToCart(how, text, lines, first) {
    const next = from();
    sink.send({ watch: { id: `cart-${lines}`, text: `${lines} item${lines === 1 ? "" : "s"} \u00b7 ` } });
    if (how === "search") {
      sink.send({ fill: { ...SEARCH, text } });
      const { options } = await next(state((r) => r.options?.length > 0));
      assert.ok(first.every((part) => options[0].includes(part)), `${first} first in ${JSON.stringify(options)}`);
      sink.send({ press: { key: "Enter", ...SEARCH } });
    } else {
      sink.send({ type: { ...SEARCH, text, enter: true } });
    }
    await next((r) => r.event === "seen" && r.id === `cart-${lines}`);
  }

  // Take Payment, the first quick-cash note above the total, Take: the receipt page.
  async function payCash(origin = LOCAL) {
    const atPay = from();
    await sink.tap("Take Payment");
    const pay = await atPay(state((r) => r.url.startsWith(`${origin}/pos/pay`) && r.heading === "Take payment" && r.buttons.some((b) => b.startsWith("Take \u20a6"))));
    const note = pay.buttons.find((b) => /^\u20a6[\d,]+$/.test(b));
    const take = pay.buttons.find((b) => b.startsWith("Take \u20a6"));
    return { note, take };
  }

  before(async () => {
    ({ xvfb, hosted, sink, snap, stop } = await startRoad(PAGES, SHOTS));
    printer = await startPrinterSink(PRINTER);
  });

  after(async () => {
    fs.mkdirSync(SHOTS, { recursive: true });
    // what the pages reported, for reading a failed run
    const short = (r) => JSON.stringify(r, (k, v) => (typeof v === "string" && v.length > 200 ? `${v.slice(0, 200)}…` : Array.isArray(v) && v.length > 30 ? `[${v.length} items]` : v));
    if (sink) fs.writeFileSync(path.join(SHOTS, "reports.jsonl"), `${sink.reports.map(short).join("\n")}\n`);
    if (hosted) fs.writeFileSync(path.join(SHOTS, "api-requests.jsonl"), `${hosted.api.requests.map(short).join("\n")}\n`);
    await stop?.(program);
    if (home) fs.rmSync(home, { recursive: true, force: true });
    await printer?.close();
  });

  test("1. the launcher opens the hosted app; the cashier signs in online; the offline cache fills; a PIN unlock keeps her signed in", async () => {
    const next = await startTill();
    await next(state((r) => r.url === `${HOSTED}/sign-in` && r.heading === "Sign In" && r.buttons.includes("Sign In")));
    const person = cashier();
    sink.send({ fill: { label: "Email or phone number", text: person.email } });
    sink.send({ fill: { label: "Password", text: person.password } });
    sink.click(".signin-check input");
    await next((r) => r.event === "filled" && r.label === "Password" && r.found);
    await snap("sign-in-online");
    const atCounter = from();
    sink.send({ clickText: "Sign In" });
    await atCounter(state((r) => r.url === `${HOSTED}/pos` && r.buttons.some((b) => b.includes("Take Payment"))));

    // what the offline till will need, cached through the store
    const wanted = offlineNeeds(person);
    await cacheHolds(sink, wanted);
    const cache = storeFile(home, "cache").map((e) => e.value);
    const credential = cache.find((v) => v?.claims?.sub === person.id);
    assert.match(credential.claims.pin, /^\$argon2id\$v=19\$m=\d+,t=\d+,p=\d+\$/);
    assert.equal(credential.claims.dev, "till-2");
    const list = cache.find((v) => Array.isArray(v?.products));
    assert.equal(list.products.length, hosted.dataSet.products.length);
    const keys = storeFile(home, "cache").map((e) => e.key);
    for (const key of wanted) assert.ok(keys.includes(key), `${key} in ${keys}`);
    await snap("counter-online");

    // The till locks and the cashier unlocks it with her PIN, online: her session
    // stays signed in as she chose, so the hosted pages still sync after the
    // restarts below (step 5).
    const atLocked = from();
    sink.send({ clickButton: "\u00b7 Switch" });
    await atLocked(state((r) => r.url === `${HOSTED}/locked` && r.buttons.some((b) => b.includes(person.name))));
    const unlocked = from();
    for (const digit of person.pin) await sink.tap(digit);
    await unlocked(state((r) => r.url === `${HOSTED}/pos` && r.buttons.some((b) => b.includes("Take Payment"))));
    assert.ok(hosted.api.requests.some((r) => r.method === "POST" && r.path === "/session/switch-user"));
  });

  test("2. without a connection the restarted program offers the offline till; a wrong PIN, then the right one", async () => {
    await standIn("mode/down", "POST");
    await program.close();
    const next = await startTill();
    await next(state((r) => r.panels?.[0] === "offline"));
    await snap("launcher-no-internet");
    const counter = await signInOffline(next, { wrongPinFirst: true });
    assert.equal(counter.onLine, false);
    await snap("counter-offline");
  });

  test("3. an offline sale: search and scanner, cash with change, printer saved on the way, receipt and drawer", async () => {
    const searched = product((p) => p.genericName === "Paracetamol" && p.strength === "500mg");
    const scanned = product((p) => p.genericName === "Vitamin C" && p.strength === "1000mg" && p.packs.length > 1);
    const scanGtin = firstPack(scanned).gtin;
    await addToCart("search", "Paracetamol", 1, [`${searched.genericName} ${searched.strength}`, searched.brand]);
    await addToCart("scan", scanGtin, 2);
    await snap("cart");

    const total = firstPack(searched).price.priceKobo + firstPack(scanned).price.priceKobo;
    const { note, take } = await payCash();
    assert.equal(take, `Take \u20a6${(total / 100).toLocaleString("en-NG", { minimumFractionDigits: 2 })}`);
    await sink.tap(note);
    await snap("payment-cash");
    const atReceipt = from();
    await sink.tap(take);
    const received = await atReceipt(state((r) => r.url.startsWith(`${LOCAL}/pos/offline-receipt`) && r.heading === "Payment Received"));
    assert.equal(received.url, `${LOCAL}/pos/offline-receipt?n=IK-T2-0001`);
    // the note handed over less the total
    const change = `Give ${naira(Number(note.replace(/\D/g, "")) * 100 - total)} change.`;
    sink.send({ watch: { id: "change", text: change } });
    await atReceipt((r) => r.event === "seen" && r.id === "change");
    // no printer saved yet: the drawer call finds none and the page carries on
    assert.equal(printer.jobs.length, 0);
    await snap("payment-received");

    const atDialog = from();
    await sink.tap("Print Receipt");
    await atDialog(state((r) => r.buttons.includes("Save Printer")));
    await sink.tap("On the Network");
    sink.send({ fill: { label: "Printer's IP address", text: PRINTER.host } });
    sink.send({ fill: { label: "Port", text: String(PRINTER.port) } });
    sink.click(".printer-drawer input");
    await atDialog(state((r) => r.buttons.includes("Open Drawer to Test")));
    await snap("printer-dialog");
    const printed = from();
    sink.send({ watch: { id: "printed", text: "Receipt printed" } });
    await sink.tap("Save Printer");
    const [job] = await printer.waitForJobs(1);
    const call = await printed((r) => r.event === "invoked" && r.command === "print_receipt");
    await printed((r) => r.event === "seen" && r.id === "printed");
    await snap("receipt-printed");
    // byte for byte what the native encoder makes of the receipt the page sent
    const encoded = execFileSync(builtTool("QLN_ENCODE_RECEIPT_TOOL", "tests/escpos/encode_receipt_tool"), ["80"], { input: JSON.stringify(call.args.receipt) });
    assert.equal(job.toString("latin1"), encoded.toString("latin1"));
    const paper = receiptText(job).text;
    for (const line of ["Sale IK-T2-0001", "Paracetamol 500mg", "Vitamin C 1000mg", "Change"]) assert.ok(paper.includes(line), paper);
    const saved = JSON.parse(fs.readFileSync(path.join(home, "data/com.quillon.desktop/printer.json"), "utf8"));
    assert.deepEqual(saved, { connection: "network", host: PRINTER.host, port: PRINTER.port, paperWidth: "80", cashDrawer: true });

    // the next cash sale opens the drawer on the saved printer
    const atCounter = from();
    await sink.tap("New Sale");
    await atCounter(state((r) => r.url === `${LOCAL}/pos` && r.buttons.some((b) => b.includes("Take Payment"))));
    const water = product((p) => p.genericName === "Bottled water");
    await addToCart("scan", firstPack(water).gtin, 1);
    const second = await payCash();
    await sink.tap(second.note);
    const atSecond = from();
    await sink.tap(second.take);
    await atSecond(state((r) => r.url === `${LOCAL}/pos/offline-receipt?n=IK-T2-0002` && r.heading === "Payment Received"));
    const [, kick] = await printer.waitForJobs(2);
    assert.deepEqual(kick, DRAWER_KICK);
    await snap("second-sale-drawer");
  });

  test("4. the store file holds the queued sales; after SIGKILL and a restart they are still there", async () => {
    const queued = storeFile(home, "queue").map((e) => e.value);
    assert.deepEqual(queued.map((q) => q.offlineNumber).sort(), ["IK-T2-0001", "IK-T2-0002"]);
    assert.ok(queued.every((q) => q.result === undefined));
    sales.push(...queued);
    await program.kill();
    assert.equal(program.status.signal, "SIGKILL");

    const next = await startTill();
    await signInOffline(next);
    const atReceipt = from();
    sink.send({ goto: "/pos/offline-receipt?n=IK-T2-0001" });
    await atReceipt(state((r) => r.url === `${LOCAL}/pos/offline-receipt?n=IK-T2-0001` && r.heading === "Payment Received"));
    const after = await readStore("queue");
    assert.deepEqual(after.map((q) => q.offlineNumber).sort(), ["IK-T2-0001", "IK-T2-0002"]);
    await snap("sale-after-sigkill");
  });

  test("5. back online: Open Full App, the hosted pages sync each sale once; a second sync sends nothing", async () => {
    await standIn("mode/normal", "POST");
    const offered = from();
    // the PC's network comes back: the page hears "online" and checks the hosted app
    sink.dispatch("online");
    await offered(state((r) => r.bar?.includes("Open Full App")));
    await snap("open-full-app");
    const atHosted = from();
    sink.send({ clickText: "Open Full App" });
    // Step 1's unlock is the hosted pages' web storage, which the web view writes
    // to disk a moment later: closed within it, the till opens locked again, and
    // the cashier unlocks it with her PIN as she did there.
    const opened = await atHosted(
      state((r) => r.url === `${HOSTED}/pos` || (r.url === `${HOSTED}/locked` && r.buttons.some((b) => b.includes(cashier().name)))),
    );
    if (opened.url === `${HOSTED}/locked`) {
      const unlocked = from();
      for (const digit of cashier().pin) await sink.tap(digit);
      await unlocked(state((r) => r.url === `${HOSTED}/pos`));
    }

    const synced = await queueUntil((values) => values.length === 2 && values.every((q) => q.result));
    const recorded = (await standIn("sales")).filter((s) => s.source === "offline");
    assert.deepEqual(recorded.map((s) => s.offlineNumber).sort(), ["IK-T2-0001", "IK-T2-0002"]);
    for (const sale of synced) {
      assert.equal(sale.result.status, "applied");
      assert.equal(sale.result.receiptNumber, recorded.find((r) => r.clientOpId === sale.clientOpId).receiptNumber);
    }
    await snap("counter-back-online");

    const syncs = () => hosted.api.requests.filter((r) => r.method === "POST" && r.path === "/sync").length;
    assert.equal(syncs(), 1);
    const atSync = from();
    sink.send({ goto: "/pos/sync" });
    // newest first, each with the server's receipt number over its offline number
    const rows = synced
      .sort((a, b) => b.clientAt.localeCompare(a.clientAt))
      .map((q) => [`${q.result.receiptNumber} ${q.offlineNumber}`, "Synced"]);
    const page = await atSync(state((r) => r.url === `${HOSTED}/pos/sync` && r.rows.length === rows.length));
    assert.deepEqual(
      page.rows.map((r) => [r[0], r.at(-1)]),
      rows,
    );
    // the sync page's own run finds nothing pending and sends nothing
    const settled = from();
    sink.send({ watch: { id: "nothing-pending", text: "Back online \u00b7 nothing pending" } });
    await settled((r) => r.event === "seen" && r.id === "nothing-pending");
    await snap("sync-page");
    assert.equal(syncs(), 1);
    assert.deepEqual(
      (await standIn("sales")).filter((s) => s.source === "offline").map((s) => s.offlineNumber).sort(),
      ["IK-T2-0001", "IK-T2-0002"],
    );
    assert.deepEqual(hosted.api.clientErrors, []);
  });

  test("6. online, a sale whose answer is cut after the server recorded it is asked again with its key: recorded once, never queued", async () => {
    await standIn("cut-sales/1", "POST");
    const atCounter = from();
    sink.send({ goto: "/pos" });
    await atCounter(state((r) => r.url === `${HOSTED}/pos` && r.buttons.some((b) => b.includes("Take Payment"))));
    const water = product((p) => p.genericName === "Bottled water");
    await addToCart("scan", firstPack(water).gtin, 1);
    const { note, take } = await payCash(HOSTED);
    await sink.tap(note);
    const atReceipt = from();
    await sink.tap(take);
    const received = await atReceipt(state((r) => r.url.startsWith(`${HOSTED}/pos/sales/`)));
    const online = (await standIn("sales")).filter((s) => s.source === "online");
    assert.equal(online.length, 1);
    assert.match(online[0].idempotencyKey, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(received.url, `${HOSTED}/pos/sales/${encodeURIComponent(online[0].receiptNumber)}`);
    assert.equal(hosted.api.requests.filter((r) => r.method === "POST" && r.path === "/sales").length, 2);
    assert.equal((await readStore("queue")).length, 2);
    await snap("online-sale-answer-cut");
  });
});
