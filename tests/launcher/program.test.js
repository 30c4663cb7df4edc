"use strict";
// The launcher in the real program: the automation build under Xvfb, in a
// network namespace of the test's own (so http://localhost:3000, the hosted
// address of the test build, is the stand-in's alone). Run through ctest, which
// starts this file under `unshare --net` with QLN_PROGRAM set.

const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { spawn, execFile } = require("node:child_process");
const fsp = require("node:fs/promises");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { startHostedApp } = require("../fixtures/hosted-app/server.js");

const PROGRAM = process.env.QLN_PROGRAM;
const DRIVER = path.join(__dirname, "program/driver.js");
const OUTPUT_DIR = path.resolve(__dirname, "../output/launcher");
const HOSTED_ROOT = "http://localhost:3000/";

// Where the page driver reports and fetches its clicks.
function startSink() {
  const reports = [];
  const commands = [];
  const waiters = new Set();
  const server = http.createServer((req, res) => {
    const cors = { "access-control-allow-origin": "*", "cache-control": "no-store" };
    if (req.method === "POST" && req.url === "/report") {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        try {
          reports.push(JSON.parse(body));
        } catch {}
        for (const waiter of waiters) waiter();
        res.writeHead(204, cors).end();
      });
      return;
    }
    if (req.method === "GET" && req.url === "/command") {
      res.writeHead(200, { ...cors, "content-type": "application/json" });
      res.end(JSON.stringify(commands.shift() ?? null));
      return;
    }
    res.writeHead(404, cors).end();
  });
  return new Promise((resolve) =>
    server.listen(3001, "127.0.0.1", () =>
      resolve({
        reports,
        click: (selector) => commands.push({ click: selector }),
        // The first report that `match` accepts, old or new.
        waitFor(match, timeout = 20000) {
          return new Promise((done, fail) => {
            const check = () => {
              const found = reports.find(match);
              if (!found) return;
              waiters.delete(check);
              clearTimeout(timer);
              done(found);
            };
            const timer = setTimeout(() => {
              waiters.delete(check);
              fail(new Error(`no such report; seen: ${JSON.stringify(reports.slice(-5))}`));
            }, timeout);
            waiters.add(check);
            check();
          });
        },
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(done);
        }),
      }),
    ),
  );
}

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    xvfb.once("error", reject);
    xvfb.stdio[3].once("data", (data) => resolve({ display: `:${String(data).trim()}`, process: xvfb }));
  });
}

async function startProgram(display) {
  const home = await fsp.mkdtemp(path.join(os.tmpdir(), "qln-program-"));
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_RUNTIME_DIR: home,
    DISPLAY: display,
    GDK_BACKEND: "x11",
    GTK_A11Y: "none",
    NO_AT_BRIDGE: "1",
    QLN_TEST_DRIVER: DRIVER,
  };
  const child = spawn("dbus-run-session", ["--", PROGRAM], { env, stdio: ["ignore", "ignore", "pipe"], detached: true });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  return {
    get stderr() {
      return stderr;
    },
    async stop() {
      // The process group is the session bus and the program, both ours.
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {}
      const timer = setTimeout(() => {
        try {
          process.kill(-child.pid, "SIGKILL");
        } catch {}
      }, 5000);
      await exited;
      clearTimeout(timer);
      await fsp.rm(home, { recursive: true, force: true });
    },
  };
}

function screenshot(display, name) {
  return new Promise((resolve, reject) =>
    fsp.mkdir(OUTPUT_DIR, { recursive: true }).then(() =>
      execFile("import", ["-display", display, "-window", "root", path.join(OUTPUT_DIR, `program-${name}.png`)], (error) =>
        error ? reject(error) : resolve(),
      ),
    ),
  );
}

// A little time for the web view to paint what its page reported.
const painted = () => new Promise((resolve) => setTimeout(resolve, 500));
const showing = (panel) => (r) => r.event === "state" && r.panels?.length === 1 && r.panels[0] === panel;

describe("the launcher in the program", { skip: !PROGRAM && "QLN_PROGRAM is not set" }, () => {
  let xvfb;
  let hosted;
  let sink;
  let program;

  before(async () => {
    xvfb = await startXvfb();
    hosted = await startHostedApp({ port: 3000 });
  });

  after(async () => {
    await hosted?.close();
    xvfb?.process.kill();
  });

  beforeEach(async () => {
    sink = await startSink();
    hosted.requests.length = 0;
  });

  afterEach(async () => {
    await program?.stop();
    program = undefined;
    await sink?.close();
  });

  async function launch(mode) {
    await hosted.setMode(mode);
    program = await startProgram(xvfb.display);
  }

  test("opens the hosted app, which sees the desktop marker", async () => {
    await launch("normal");
    const seen = await sink.waitFor((r) => r.event === "state" && r.url === HOSTED_ROOT);
    assert.equal(seen.title, "Quillon hosted app (stand-in)");
    assert.equal(seen.desktop, true);
    assert.equal(seen.onLine, true);
    await painted();
    await screenshot(xvfb.display, "hosted-app");
  });

  for (const mode of ["404", "500"]) {
    test(`a hosted origin answering ${mode} still opens the hosted app`, async () => {
      await launch(mode);
      await sink.waitFor((r) => r.event === "state" && r.url === HOSTED_ROOT);
      const navigations = hosted.requests.filter((r) => r.path === "/" && r.headers["sec-fetch-mode"] !== "no-cors");
      assert.ok(navigations.length >= 1);
    });
  }

  test("down: the offline panel at once, then Open Offline Till", async () => {
    await launch("down");
    const offline = await sink.waitFor(showing("offline"));
    assert.equal(offline.url, "quillon://localhost/index.html");
    assert.equal(offline.onLine, true, "the launcher keeps the browser's own flag");
    await painted();
    await screenshot(xvfb.display, "offline");

    sink.click("#offline-till");
    const till = await sink.waitFor((r) => r.event === "state" && r.url === "quillon://localhost/sign-in/offline");
    assert.equal(till.onLine, false, "the connectivity script fixes the flag on till pages");
  });

  test("a till page shows the bar at the timer's next check; Open Full App goes back through the launcher", async () => {
    await launch("down");
    await sink.waitFor(showing("offline"));
    sink.click("#offline-till");
    const till = (r) => r.event === "state" && r.url === "quillon://localhost/sign-in/offline";
    // The hosted app was down when the page loaded, and no online event comes:
    // only the connectivity script's 60 s timer checks again.
    await sink.waitFor(till);
    await hosted.setMode("normal");
    const withBar = await sink.waitFor((r) => till(r) && r.bar !== null, 80000);
    assert.equal(
      withBar.bar,
      "The connection is back. Finish the sale on screen, then open the full app to sync this till\u2019s offline sales.Open Full App",
    );
    await painted();
    await screenshot(xvfb.display, "till-bar");
    // The button leads to /index.html, whose launcher finds the app and opens it.
    sink.click('[role="status"] button');
    await sink.waitFor((r) => r.event === "state" && r.url === HOSTED_ROOT);
  });

  test("hang: connecting, then the offline panel after the probe's time-out; Try Again opens the app", async () => {
    await launch("hang");
    await sink.waitFor(showing("connecting"));
    await painted();
    await screenshot(xvfb.display, "connecting");
    const started = Date.now();
    await sink.waitFor(showing("offline"), 20000);
    assert.ok(Date.now() - started >= 6000, "waited for the time-out");
    await hosted.setMode("normal");
    sink.click("#retry");
    await sink.waitFor((r) => r.event === "state" && r.url === HOSTED_ROOT);
  });
});
