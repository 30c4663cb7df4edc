"use strict";
// The real window under Xvfb: the program built with the automation harness,
// a loopback stand-in for the hosted app on localhost:3000, and the driver
// script that plays the pages. Run through ctest, which starts this file in
// network and mount namespaces of its own with QLN_PROGRAM,
// QLN_NAVIGATION_GUARD and QLN_STRAY_EXTENSION set.

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const fsp = require("node:fs/promises");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { isDeepStrictEqual: same } = require("node:util");
const {
  PROGRAM,
  DEADLINE_MS,
  STARTUP_FAILURE_STATUS,
  startXvfb,
  startProgram,
  screenshot,
} = require("../launcher/program/harness.js");

const DRIVER = path.join(__dirname, "driver.js");
const PAGES = path.join(__dirname, "pages");
const OUTPUT = path.resolve(__dirname, "../output");
const GUARD_MODULE = process.env.QLN_NAVIGATION_GUARD;
const STRAY_MODULE = process.env.QLN_STRAY_EXTENSION;
const GUARD_FAILURE = "Quillon could not start: the web view's navigation guard did not load";
const STORE_FAILURE =
  "Failed to setup app: error encountered during setup hook: " +
  "This PC couldn't read or save the till's offline data.";

// Checks that go on after a failure, so one run names every fault it finds.
function checks() {
  const failures = [];
  const check = (condition, what) => {
    if (!condition) failures.push(what);
  };
  check.done = () => assert.deepEqual(failures, []);
  return check;
}

// The hosted app's stand-in and the driver's report sink.
class StandIn {
  constructor() {
    this.stage = "local";
    this.results = {};
    this.started = Date.now();
    this.arrived = {}; // seconds from the start to each report, for a failure's message
    this.waiters = new Set();
    this.onResult = () => {};
    this.requests = []; // [Host, method, path] of every request that arrived
    this.navigationLog = null;
  }

  changed() {
    for (const waiter of this.waiters) waiter();
  }

  setStage(stage) {
    this.stage = stage;
    this.changed();
  }

  // True once `predicate` holds, false when `timeout` passes first.
  wait(predicate, timeout = DEADLINE_MS) {
    return new Promise((done) => {
      const check = () => {
        if (!predicate()) return;
        this.waiters.delete(check);
        clearTimeout(timer);
        done(true);
      };
      const timer = setTimeout(() => {
        this.waiters.delete(check);
        done(false);
      }, timeout);
      this.waiters.add(check);
      check();
    });
  }

  // The window's verdict on a navigation to `url`, once its log has one.
  async verdict(url) {
    const logged = () => {
      try {
        for (const line of fs.readFileSync(this.navigationLog, "utf8").split("\n")) {
          const space = line.indexOf(" ");
          if (space > 0 && line.slice(space + 1) === url) return line.slice(0, space);
        }
      } catch {}
      return null;
    };
    const deadline = Date.now() + DEADLINE_MS;
    while (Date.now() < deadline) {
      const verdict = logged();
      if (verdict) return verdict;
      // The log grows as the window decides: look again once it changed.
      await new Promise((resolve) => {
        const watcher = fs.watch(path.dirname(this.navigationLog), () => {
          watcher.close();
          clearTimeout(timer);
          resolve();
        });
        const timer = setTimeout(() => {
          watcher.close();
          resolve();
        }, 1000);
      });
    }
    return "undecided";
  }
}

function standInServer(state, host, port) {
  const server = http.createServer(async (req, res) => {
    const answer = (status, body, type = "text/plain") => {
      const data = Buffer.from(body);
      res.writeHead(status, {
        "Content-Type": type,
        "Content-Length": data.length,
        "Access-Control-Allow-Origin": "*",
        "Cache-Control": "no-store",
      });
      res.end(data);
    };
    // A navigation stops the page's own loads: their connections drop.
    req.on("error", () => {});
    res.on("error", () => {});
    state.requests.push([req.headers.host, req.method, req.url]);
    state.changed();
    const url = new URL(req.url, "http://stand-in");
    if (req.method === "POST") {
      const match = /^\/__test\/result\/(\w+)$/.exec(url.pathname);
      if (!match) return answer(404, "not here");
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      await new Promise((resolve) => req.on("end", resolve));
      const name = match[1];
      state.results[name] = JSON.parse(body || "null");
      state.arrived[name] = Math.round((Date.now() - state.started) / 100) / 10;
      state.changed();
      await state.onResult(name);
      return answer(200, "ok");
    }
    if (url.pathname === "/__test/stage") return answer(200, state.stage);
    if (url.pathname === "/__test/decided") {
      return answer(200, await state.verdict(url.searchParams.get("url") ?? ""));
    }
    const reported = /^\/__test\/reported\/(\w+)$/.exec(url.pathname);
    if (reported) {
      const seen = await state.wait(() => reported[1] in state.results);
      return answer(seen ? 200 : 504, seen ? "ok" : "not reported");
    }
    if (url.pathname === "/manifest.webmanifest") {
      // The launcher moves on only once the local page has reported.
      await state.wait(() => !["local", "return", "crash", "guard"].includes(state.stage));
      return answer(200, "{}", "application/manifest+json");
    }
    if (url.pathname === "/redirect") {
      res.writeHead(302, { Location: url.searchParams.get("to") ?? "", "Content-Length": 0 });
      return res.end();
    }
    if (url.pathname === "/download") {
      res.writeHead(200, {
        "Content-Type": "text/csv",
        "Content-Disposition": 'attachment; filename="till-export.csv"',
        "Content-Length": 8,
      });
      return res.end("sale,1\r\n");
    }
    const page = { "/": "index.html", "/index.html": "index.html", "/frame.html": "frame.html", "/away.html": "away.html" }[
      url.pathname
    ];
    if (page) return answer(200, fs.readFileSync(path.join(PAGES, page)), "text/html");
    return answer(404, "not here");
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

// The web view's processes under `root` (the sandbox sits between).
// Every process under `root`, with its command name.
function descendants(root) {
  const children = new Map();
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch {
      continue;
    }
    const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(pid));
  }
  const found = [];
  const todo = [root];
  while (todo.length) {
    for (const child of children.get(todo.pop()) ?? []) {
      todo.push(child);
      try {
        found.push({ pid: child, name: fs.readFileSync(`/proc/${child}/comm`, "utf8").trim() });
      } catch {}
    }
  }
  return found;
}

const webProcesses = (root) => descendants(root).filter(({ name }) => name.startsWith("WebKitWebProces")).map(({ pid }) => pid);

// The processes the program started, under its session bus's process.
function helpersOf(root) {
  const [self] = descendants(root).filter(({ name }) => name === "quillon");
  return self ? descendants(self.pid) : [];
}

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
function stillRuns(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

// The names of the files mapped into these processes.
function mappedFiles(pids) {
  const files = new Set();
  for (const pid of pids) {
    try {
      for (const line of fs.readFileSync(`/proc/${pid}/maps`, "utf8").split("\n")) {
        const fields = line.trim().split(/\s+/);
        if (fields.length >= 6) files.add(path.basename(fields.slice(5).join(" ")));
      }
    } catch {}
  }
  return files;
}

// The program copied into a folder of its own, as an installation lays it
// out: its web-process modules in webkit-extensions beside it.
function installedCopy(temp, name, guardBytes, extra = []) {
  const folder = path.join(temp, name);
  fs.mkdirSync(path.join(folder, "webkit-extensions"), { recursive: true });
  fs.copyFileSync(PROGRAM, path.join(folder, "quillon"));
  fs.chmodSync(path.join(folder, "quillon"), 0o755);
  fs.writeFileSync(path.join(folder, "webkit-extensions", path.basename(GUARD_MODULE)), guardBytes);
  for (const module of extra) fs.copyFileSync(module, path.join(folder, "webkit-extensions", path.basename(module)));
  return path.join(folder, "quillon");
}

function quillonWindows(display) {
  let tree = "";
  try {
    tree = execFileSync("xwininfo", ["-display", display, "-root", "-tree"], { encoding: "utf8" });
  } catch {}
  return tree.split("\n").filter((line) => line.includes('"Quillon"'));
}

// Resolves with `promise`'s value, or with `late` once `ms` have passed.
const within = (promise, ms, late) =>
  Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve(late), ms).unref())]);

const refused = (result, command) => same(result, { ok: false, error: `command ${command} not allowed for this page` });

function verify(check, results, opened) {
  const local = results.local ?? {};
  check(local.url === "quillon://localhost/index.html", `opens on the launcher: ${local.url}`);
  check(local.marker === true, "local page sees isQuillonDesktop");
  check(same(local.hosted_url, { ok: true, value: "http://localhost:3000" }), `hosted_url from a local page: ${JSON.stringify(local.hosted_url)}`);
  check(same(local.store_set, { ok: true, value: null }), `store_set: ${JSON.stringify(local.store_set)}`);
  check(same(local.store_get, { ok: true, value: { n: 1 } }), `store_get: ${JSON.stringify(local.store_get)}`);
  check(
    same(local.bad_part, {
      ok: false,
      error: { code: "invalid_store", message: 'There is no offline store called "Queue".' },
    }),
    `store error reaches the page as an object: ${JSON.stringify(local.bad_part)}`,
  );
  const unknown = local.unknown ?? {};
  check(unknown.ok === false && typeof unknown.error === "string", `an unknown command is refused with a text: ${JSON.stringify(unknown)}`);
  for (const name of ["unreadable", "too_deep"]) {
    check(
      same(local[name], { ok: false, error: "the call could not be read" }),
      `a call the shell cannot read is refused with a text (${name}): ${JSON.stringify(local[name])}`,
    );
  }
  check(
    same(local.printer, {
      ok: true,
      value: { connection: "network", host: "192.168.1.50", port: 9100, paperWidth: "80", cashDrawer: true },
    }),
    `the printer saved by an earlier version is kept: ${JSON.stringify(local.printer)}`,
  );

  const hosted = results.hosted ?? {};
  const calls = hosted.calls ?? {};
  check(hosted.url === "http://localhost:3000/", `hosted page: ${hosted.url}`);
  check(hosted.marker === true, "hosted page sees isQuillonDesktop");
  const eleven = ["store_set", "store_get", "store_set_many", "store_keys", "store_all", "store_delete",
    "list_printers", "printer_settings", "save_printer_settings", "print_receipt", "open_cash_drawer"];
  for (const command of eleven) {
    check(command in calls && !refused(calls[command], command), `hosted page may call ${command}: ${JSON.stringify(calls[command])}`);
  }
  for (const command of ["hosted_url", "check_update", "install_update", "plugin:opener|open_url"]) {
    check(refused(calls[command], command), `hosted page is refused ${command}: ${JSON.stringify(calls[command])}`);
  }
  check(same(calls.store_get, { ok: true, value: "from-hosted" }), "hosted store round trip");
  check(same(calls.store_keys, { ok: true, value: ["a", "b", "h"] }), `store_keys: ${JSON.stringify(calls.store_keys)}`);
  check(same(hosted.shared, { ok: true, value: { n: 1 } }), "one store for local and hosted pages");
  check(same(hosted.burst, { calls: 2000, right: 2000 }), `thousands of calls in a row are all answered: ${JSON.stringify(hosted.burst)}`);
  check(hosted.notification === "denied", `a permission is refused without a prompt: ${JSON.stringify(hosted.notification)}`);

  const frame = results.iframe ?? {};
  check(
    same(frame, { api: "undefined", marker: "undefined", handler: false, parent_api: "blocked", parent_event: "blocked", own_event_answered: false }),
    `a cross-origin frame has no way in: ${JSON.stringify(frame)}`,
  );

  const navigation = hosted.navigation ?? {};
  for (const [target, stayed] of Object.entries(navigation)) check(stayed === true, `window stays on its page for ${target}`);
  check(Object.keys(navigation).length === 19, `every navigation target was tried: ${Object.keys(navigation)}`);
  check(!("lookalike" in results), `a look-alike of the local origin got nothing: ${JSON.stringify(results.lookalike)}`);
  // Each address once, never a sub-frame's; the order is not the behaviour.
  // A redirect's hand-over is not judged here.
  const expectedOpened = ["http://127.0.0.1:3000/away.html", "http://127.0.0.2:3000/", "http://127.0.0.2:3000/formpost",
    "http://127.0.0.3:3000/redirect?to=http://127.0.0.2:3000/after", "http://localhost:3001/",
    "http://quillon.localhost:8080/lookalike", "https://localhost:3002/", "mailto:care@example.com", "tel:+2348000000000"];
  const handed = opened.filter((o) => o !== "http://quillon.localhost/lookalike").sort();
  check(same(handed, expectedOpened), `handed to the system: ${JSON.stringify(opened)}`);

  const back = results.return ?? {};
  check(
    same(back, { url: "quillon://localhost/index.html", hosted_url: { ok: true, value: "http://localhost:3000" }, kept: { ok: true, value: { n: 1 } } }),
    `back on the launcher, local grants again, refused writes left no trace: ${JSON.stringify(back)}`,
  );

  const blank = results.blank ?? {};
  if (blank.api === "object") {
    const blankCalls = blank.calls ?? {};
    check(Object.keys(blankCalls).length === 14, `about:blank tried the fourteen: ${Object.keys(blankCalls)}`);
    for (const [command, answer] of Object.entries(blankCalls)) {
      check(refused(answer, command), `about:blank is refused ${command}: ${JSON.stringify(answer)}`);
    }
  } else {
    check(blank.api === "undefined", `about:blank report: ${JSON.stringify(blank)}`);
  }
}

describe("the window", { skip: !PROGRAM && "QLN_PROGRAM is not set" }, () => {
  let xvfb;
  let temp;
  let state;
  const servers = [];
  let program; // the first run, whose home the later runs share
  let env;

  before(async () => {
    await fsp.mkdir(OUTPUT, { recursive: true });
    temp = await fsp.mkdtemp(path.join(os.tmpdir(), "qln-window-"));
    xvfb = await startXvfb({ screen: "1600x1000x24" });
    state = new StandIn();
    servers.push(await standInServer(state, "127.0.0.1", 3000));
    // Another local process answering as quillon.localhost, which the web view
    // maps to loopback, and external origins, which must never see a request
    // from the window's own frame: they serve the same pages, so the driver
    // reports from there.
    for (const [host, port] of [["127.0.0.1", 80], ["127.0.0.1", 8080], ["127.0.0.2", 3000], ["127.0.0.3", 3000]]) {
      servers.push(await standInServer(state, host, port));
    }
    env = { LIBGL_ALWAYS_SOFTWARE: "1", QLN_TEST_OPENER_LOG: path.join(temp, "opened.txt") };
  });

  after(async () => {
    await program?.stop();
    for (const server of servers) {
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    }
    xvfb?.process.kill();
    if (temp) await fsp.rm(temp, { recursive: true, force: true });
  });

  test("the window, its pages and the bridge; closing it exits 0", async () => {
    const check = checks();
    // The driver reports the launcher and the hosted page once they have painted.
    const next = { local: "hosted", hosted: "blank", blank: "return", return: "crash", recovered: "done" };
    state.onResult = async (name) => {
      if (name === "local" || name === "hosted") await screenshot(xvfb.display, `window-${name === "local" ? "launcher" : "hosted"}`, OUTPUT).catch(() => {});
      if (next[name]) state.setStage(next[name]);
    };
    // A printer saved where earlier versions kept printer.json.
    const earlierPrinter = { connection: "network", host: "192.168.1.50", port: 9100, paperWidth: "80", cashDrawer: true };
    program = await startProgram(xvfb.display, env, {
      "config/com.quillon.desktop/printer.json": JSON.stringify(earlierPrinter, null, 2),
    }, { driver: DRIVER });
    state.navigationLog = path.join(program.home, "navigation.log");
    const running = () => program.status === null;
    program.exited.then(() => state.changed());

    // Each stage has its own deadline; the hosted one's call burst alone can
    // take minutes on a loaded two-core machine.
    const stages = { local: DEADLINE_MS, hosted: 3 * DEADLINE_MS, blank: DEADLINE_MS, iframe: DEADLINE_MS, return: DEADLINE_MS };
    const late = [];
    for (const [name, deadline] of Object.entries(stages)) {
      if (!(await state.wait(() => name in state.results || !running(), deadline))) late.push(name);
    }
    check(late.length === 0 && running(),
      `the program reported every stage and kept running (status ${JSON.stringify(program.status)}; late: ${late}; reports at ${JSON.stringify(state.arrived)} s)`);
    const windows = quillonWindows(xvfb.display);
    check(windows.length === 1, `one window titled Quillon: ${windows}`);
    if (windows.length) {
      const size = /(\d+)x(\d+)\+/.exec(windows[0]);
      check(size && Number(size[1]) >= 1280 && Number(size[2]) >= 800, `window is at least 1280x800: ${windows[0]}`);
    }
    let icon = "";
    try {
      icon = execFileSync("xprop", ["-display", xvfb.display, "-name", "Quillon", "_NET_WM_ICON"], { encoding: "utf8" });
    } catch {}
    check(/_NET_WM_ICON\(CARDINAL\) = \s*Icon \(32 x 32\)/.test(icon), `the window carries the 32x32 icon: ${JSON.stringify(icon.slice(0, 80))}`);

    // A web process that dies takes the page with it: the window shows it again.
    check(await state.wait(() => state.stage === "crash" || !running()), "reached the crash stage");
    const killed = webProcesses(program.pid);
    check(killed.length > 0, "found the web view's process");
    for (const pid of killed) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {} // gone already
    }
    const recovered = await state.wait(() => "recovered" in state.results || !running());
    check(recovered && same(state.results.recovered, { url: "quillon://localhost/index.html", kept: { ok: true, value: { n: 1 } } }),
      `the launcher again after its web process died: ${JSON.stringify(state.results.recovered)} (reports at ${JSON.stringify(state.arrived)} s)`);
    check(running(), "the program outlives its web process");
    const openedLog = path.join(temp, "opened.txt");
    verify(check, state.results, fs.existsSync(openedLog) ? fs.readFileSync(openedLog, "utf8").split("\n").filter(Boolean) : []);
    const external = state.requests.filter(([host, , url]) => ["127.0.0.2:3000", "127.0.0.3:3000"].includes(host) || url.startsWith("/away.html"));
    check(external.length === 0, `no request reached an external origin: ${JSON.stringify(external)}`);

    // Closing the window ends the process with 0; a hung window must not outlive the suite.
    const closed = await within(program.close().then(() => program.status), DEADLINE_MS, "still running");
    if (closed === "still running") await program.kill();
    check(same(closed, { code: 0, signal: null }), `closing the window exits 0 (got ${JSON.stringify(closed)})`);
    const folder = "com.quillon.desktop";
    const storage = (root) =>
      fs.existsSync(root) ? fs.readdirSync(root, { recursive: true }).filter((p) => path.basename(p).toLowerCase().includes("localstorage")) : [];
    const kept = storage(path.join(program.home, "data", folder, "webview"));
    const inCache = storage(path.join(program.home, "cache"));
    check(kept.length > 0 && inCache.length === 0, `the pages' storage is under the data folder: ${kept} / ${inCache}`);
    check(fs.statSync(path.join(program.home, "data", folder, "printer.json"), { throwIfNoEntry: false })?.isFile(), "printer.json beside the store");
    const saved = fs.readdirSync(program.home, { recursive: true }).filter((p) => path.basename(p).startsWith("till-export"));
    check(saved.length === 0, `a download saves nothing: ${saved}`);
    check(program.stdout === "", "nothing on standard output");
    check(program.stderr === "", `nothing on standard error: ${JSON.stringify(program.stderr.slice(0, 500))}`);
    check.done();
  });

  // The navigation guard: only the program's own module goes into the web
  // processes, and without it nothing starts and no request leaves.
  const guardFolders = () => new Set(fs.readdirSync(program.home).filter((name) => name.startsWith("quillon-")));
  const leftSince = (before) => [...guardFolders()].filter((name) => !before.has(name));

  test("a stray module beside the guard stays out of every web process", async () => {
    const check = checks();
    const before = guardFolders();
    const copy = installedCopy(temp, "with-stray", fs.readFileSync(GUARD_MODULE), [STRAY_MODULE]);
    state.setStage("guard");
    const run = await startProgram(xvfb.display, env, {}, { home: program.home, program: copy, driver: DRIVER });
    run.exited.then(() => state.changed());
    try {
      const reported = await state.wait(() => "guarded" in state.results || run.status !== null);
      check(reported && run.status === null, `the launcher with a stray module beside the guard (status ${JSON.stringify(run.status)})`);
      const loaded = mappedFiles(webProcesses(run.pid));
      check(loaded.has(path.basename(GUARD_MODULE)) && !loaded.has(path.basename(STRAY_MODULE)),
        `only the program's own module is loaded: ${[...loaded].filter((n) => n.startsWith("libquillon")).sort()}`);
      // The web view's helpers end first: one left behind meets a session that
      // has ended with the program and complains on the program's standard error.
      const helpers = helpersOf(run.pid);
      check(helpers.length > 0, "found the web view's helpers");
      const closed = await within(run.close().then(() => run.status), DEADLINE_MS, "still running");
      check(same(closed, { code: 0, signal: null }), `the window with a stray module closes with 0 (got ${JSON.stringify(closed)})`);
      const left = helpers.filter(({ pid }) => stillRuns(pid));
      check(left.length === 0, `no helper outlives the program: ${JSON.stringify(left)} of ${JSON.stringify(helpers)}`);
      check(run.stderr === "", `nothing on standard error: ${JSON.stringify(run.stderr.slice(0, 500))}`);
    } finally {
      if (run.status === null) await run.kill();
    }
    check(leftSince(before).length === 0, `the guard's folder is gone: ${leftSince(before)}`);
    check.done();
  });

  test("a guard that does not load: start-up stops before any page asks for anything", async () => {
    const check = checks();
    const before = guardFolders();
    const copy = installedCopy(temp, "broken-guard", "not a module");
    state.setStage("broken");
    state.requests.length = 0;
    const run = await startProgram(xvfb.display, env, {}, { home: program.home, program: copy, driver: DRIVER });
    run.exited.then(() => state.changed());
    // It stops, or something it sent arrives.
    await state.wait(() => run.status !== null || state.requests.length > 0);
    if (run.status === null) await run.kill();
    check(run.status.code === STARTUP_FAILURE_STATUS,
      `a guard that does not load exits ${STARTUP_FAILURE_STATUS} (got ${JSON.stringify(run.status)})`);
    check(run.stderr.includes(GUARD_FAILURE + "\n"), `a guard that does not load is reported: ${JSON.stringify(run.stderr.slice(-500))}`);
    check(state.requests.length === 0, `no request left without the guard: ${JSON.stringify(state.requests)}`);
    check(leftSince(before).length === 0, `the guard's folder is gone after the failure: ${leftSince(before)}`);
    check.done();
  });

  test("a store that cannot be opened: the start-up failure status, the report, no window", async () => {
    const check = checks();
    const blocked = path.join(temp, "blocked");
    fs.writeFileSync(blocked, "a file where the data folder should be");
    const run = await startProgram(xvfb.display, { ...env, XDG_DATA_HOME: blocked }, {}, { home: program.home, driver: DRIVER });
    // Any window it shows, looked for until it ends.
    const seen = [];
    while (run.status === null) {
      seen.push(...quillonWindows(xvfb.display));
      await within(run.exited, 50);
    }
    check(run.status.code === STARTUP_FAILURE_STATUS,
      `unopenable store exits ${STARTUP_FAILURE_STATUS} (got ${JSON.stringify(run.status)})`);
    check(run.stderr === STORE_FAILURE + "\n", `unopenable store report: ${JSON.stringify(run.stderr)}`);
    check(run.stdout === "", "unopenable store: nothing on standard output");
    check(seen.length === 0 && quillonWindows(xvfb.display).length === 0, "unopenable store shows no window");
    check.done();
  });

  test("no display to open: the shell cannot be built", async () => {
    const check = checks();
    const run = await startProgram(undefined, env, {}, { home: program.home, driver: DRIVER });
    const status = await within(run.exited, DEADLINE_MS, "still running");
    if (status === "still running") await run.kill();
    check(status.code === STARTUP_FAILURE_STATUS, `no display exits ${STARTUP_FAILURE_STATUS} (got ${JSON.stringify(status)})`);
    check(run.stderr === "Quillon could not start: the display could not be opened\n", `no display report: ${JSON.stringify(run.stderr)}`);
    check.done();
  });
});
