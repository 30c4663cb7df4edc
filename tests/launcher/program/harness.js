"use strict";
// Shared pieces of the tests that run the real program: a display, the program
// itself with a home of its own, the sink its page driver talks to, screenshots.

const { spawn, execFile } = require("node:child_process");
const fs = require("node:fs");
const fsp = require("node:fs/promises");
const http = require("node:http");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const PROGRAM = process.env.QLN_PROGRAM;
const DRIVER = path.join(__dirname, "driver.js");
const SESSION_BUS = path.resolve(__dirname, "../../fixtures/session-bus/session.conf");
const OUTPUT_DIR = path.resolve(__dirname, "../../output/launcher");
const HOSTED_ROOT = "http://localhost:3000/";
// The last guard on every wait: long enough for a loaded two-core machine.
const DEADLINE_MS = 120000;
// The status of a start-up that failed, as the program names it.
const STARTUP_FAILURE_STATUS = Number(
  /startup_failure_status = (\d+);/.exec(
    fs.readFileSync(path.resolve(__dirname, "../../../src/base/startup_error.hpp"), "utf8"),
  )[1],
);
// The newest program's log of the window's navigation verdicts: a wait that
// times out says which navigations the window refused meanwhile.
let navigationLog = null;
const refusedNavigations = () => {
  try {
    return fs
      .readFileSync(navigationLog, "utf8")
      .split("\n")
      .filter((line) => line.startsWith("refused "));
  } catch {
    return [];
  }
};

// Where the page driver reports and fetches its commands (clicks, window events).
function startSink() {
  const reports = [];
  const commands = [];
  const waiters = new Set();
  let paints = 0;
  // Commands go to the newest document only: the one the sink heard of last.
  const documents = new Set();
  let newest = null;
  const heardOf = (doc) => {
    if (typeof doc !== "string" || documents.has(doc)) return;
    documents.add(doc);
    newest = doc;
  };
  const server = http.createServer((req, res) => {
    const cors = { "access-control-allow-origin": "*", "cache-control": "no-store" };
    const url = new URL(req.url, "http://sink");
    if (req.method === "POST" && url.pathname === "/report") {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        try {
          const report = JSON.parse(body);
          heardOf(report.doc);
          reports.push(report);
        } catch {}
        for (const waiter of waiters) waiter();
        res.writeHead(204, cors).end();
      });
      return;
    }
    if (req.method === "GET" && url.pathname === "/command") {
      heardOf(url.searchParams.get("doc"));
      const command = url.searchParams.get("doc") === newest ? commands.shift() : undefined;
      res.writeHead(200, { ...cors, "content-type": "application/json" });
      res.end(JSON.stringify(command ?? null));
      return;
    }
    res.writeHead(404, cors).end();
  });
  return new Promise((resolve) =>
    server.listen(3001, "127.0.0.1", () =>
      resolve({
        reports,
        click: (selector) => commands.push({ click: selector }),
        dispatch: (type) => commands.push({ dispatch: type }),
        send: (command) => commands.push(command),
        // Resolves once the page has painted what it last reported.
        async painted() {
          const paint = ++paints;
          commands.push({ paint });
          await this.waitFor((r) => r.event === "painted" && r.paint === paint);
        },
        // Presses the button with this text once the page shows it enabled; the
        // driver answers each press on its next round, which paces the retries.
        async tap(text, timeout = DEADLINE_MS) {
          const until = Date.now() + timeout;
          for (;;) {
            const from = reports.length;
            commands.push({ clickText: text });
            const clicked = await this.waitFor((r) => r.event === "clicked" && r.text === text, until - Date.now(), from);
            if (clicked.found) return clicked;
          }
        },
        // The first report that `match` accepts from index `from` on (old or new).
        waitFor(match, timeout = DEADLINE_MS, from = 0) {
          return new Promise((done, fail) => {
            const check = () => {
              const found = reports.slice(from).find(match);
              if (!found) return;
              waiters.delete(check);
              clearTimeout(timer);
              done(found);
            };
            const timer = setTimeout(() => {
              waiters.delete(check);
              fail(
                new Error(
                  `no such report; seen: ${JSON.stringify(reports.slice(-5))}; refused navigations: ${JSON.stringify(refusedNavigations())}`,
                ),
              );
            }, timeout);
            waiters.add(check);
            check();
          });
        },
        close: () =>
          new Promise((done) => {
            server.closeAllConnections();
            server.close(done);
          }),
      }),
    ),
  );
}

function startXvfb({ screen = "1280x800x24" } = {}) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    xvfb.once("error", reject);
    xvfb.stdio[3].once("data", (data) => resolve({ display: `:${String(data).trim()}`, process: xvfb }));
  });
}

// `env` adds to the program's environment (a member set to undefined takes
// it out); `files` (path in the home: text) are written before it starts. Its
// temporary folder is `tmp`, in the program's home, which `stop` removes. With
// `home` (the `home` of an earlier run) the program starts again on that run's
// files, and `stop` leaves them to the first run's `stop`. `program` is
// another copy of the program to start, `driver` another page driver.
async function startProgram(
  display,
  env = {},
  files = {},
  { home: earlier, program = PROGRAM, driver = DRIVER } = {},
) {
  const home = earlier ?? (await fsp.mkdtemp(path.join(os.tmpdir(), "qln-program-")));
  navigationLog = path.join(home, "navigation.log");
  const tmp = path.join(home, "tmp");
  await fsp.mkdir(tmp, { recursive: true });
  for (const [name, text] of Object.entries(files)) {
    await fsp.mkdir(path.dirname(path.join(home, name)), { recursive: true });
    await fsp.writeFile(path.join(home, name), text);
  }
  // The bus's socket in the home, not in /tmp: a bus ended with the program
  // by SIGKILL leaves its socket behind.
  const bus = path.join(home, "session-bus.conf");
  const config = await fsp.readFile(SESSION_BUS, "utf8");
  const listen = "<listen>unix:tmpdir=/tmp</listen>";
  if (!config.includes(listen)) throw new Error(`${SESSION_BUS} no longer listens on ${listen}`);
  await fsp.writeFile(bus, config.replace(listen, `<listen>unix:dir=${home}</listen>`));
  // The program's standard error on a pipe of its own (fd 3 here): the bus
  // writes its own complaints on the session's.
  const child = spawn("dbus-run-session", [`--config-file=${bus}`, "--", "sh", "-c", 'exec "$0" 2>&3 3>&-', program], {
    env: {
      PATH: process.env.PATH,
      HOME: home,
      TMPDIR: tmp,
      XDG_CONFIG_HOME: path.join(home, "config"),
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      XDG_RUNTIME_DIR: home,
      DISPLAY: display,
      GDK_BACKEND: "x11",
      // No accessibility bus: neither GTK nor the web view's processes look for one.
      GTK_A11Y: "none",
      NO_AT_BRIDGE: "1",
      WEBKIT_A11Y_BUS_ADDRESS: "",
      QLN_TEST_DRIVER: driver,
      QLN_TEST_NAVIGATION_LOG: navigationLog,
      ...env,
    },
    stdio: ["ignore", "pipe", "ignore", "pipe"],
    detached: true,
  });
  let stdout = "";
  let stderr = "";
  let status = null;
  child.stdout.on("data", (chunk) => (stdout += chunk));
  child.stdio[3].on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) =>
    child.once("exit", (code, signal) => resolve((status = { code, signal }))),
  );
  const signal = (name) => {
    try {
      process.kill(-child.pid, name);
    } catch {}
  };
  return {
    home,
    tmp,
    pid: child.pid,
    exited,
    // Null while the program runs.
    get status() {
      return status;
    },
    get stdout() {
      return stdout;
    },
    get stderr() {
      return stderr;
    },
    // Closes the window as the user's close button does (the program ends on
    // its own, and the session bus with it).
    async close() {
      const pids = await fsp.readdir("/proc").catch(() => []);
      for (const pid of pids.filter((p) => /^\d+$/.test(p))) {
        const stat = await fsp.readFile(`/proc/${pid}/stat`, "utf8").catch(() => "");
        const group = stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2];
        const exe = await fsp.readlink(`/proc/${pid}/exe`).catch(() => "");
        if (group === String(child.pid) && exe === path.resolve(program)) process.kill(Number(pid), "SIGUSR2");
      }
      await exited;
    },
    // Ends the program and its session bus at once, as a power cut would.
    async kill() {
      signal("SIGKILL");
      await exited;
    },
    async stop() {
      // The process group is the session bus and the program, both ours.
      signal("SIGTERM");
      const timer = setTimeout(() => signal("SIGKILL"), 5000);
      await exited;
      clearTimeout(timer);
      if (!earlier) await fsp.rm(home, { recursive: true, force: true });
    },
  };
}

// A receipt printer on the shop's network: every connection is one job, its
// bytes kept when it closes.
function startPrinterSink({ host, port }) {
  const jobs = [];
  const waiters = new Set();
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("close", () => {
      jobs.push(Buffer.concat(chunks));
      for (const waiter of waiters) waiter();
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () =>
      resolve({
        jobs,
        waitForJobs(count, timeout = DEADLINE_MS) {
          return new Promise((done, fail) => {
            const check = () => {
              if (jobs.length < count) return;
              waiters.delete(check);
              clearTimeout(timer);
              done(jobs.slice(0, count));
            };
            const timer = setTimeout(() => {
              waiters.delete(check);
              fail(new Error(`printer got ${jobs.length} jobs, wanted ${count}`));
            }, timeout);
            waiters.add(check);
            check();
          });
        },
        close: () => new Promise((done) => server.close(done)),
      }),
    );
  });
}

// Shots land in tests/output/launcher as program-<name>.png, or in `dir` as <name>.png.
const shotFile = (name, dir) => (dir ? path.join(dir, `${name}.png`) : path.join(OUTPUT_DIR, `program-${name}.png`));

function screenshot(display, name, dir) {
  const file = shotFile(name, dir);
  return new Promise((resolve, reject) =>
    fsp.mkdir(path.dirname(file), { recursive: true }).then(() =>
      execFile("import", ["-display", display, "-window", "root", file], (error) => (error ? reject(error) : resolve())),
    ),
  );
}

// The display may show the page's paint a moment later: shoot until two
// shots in a row agree (a turning spinner never does), at most a few times.
async function settledScreenshot(sink, display, name, dir) {
  const file = shotFile(name, dir);
  let previous = null;
  for (let shot = 0; shot < 8; shot++) {
    await sink.painted();
    await screenshot(display, name, dir);
    const current = await fsp.readFile(file);
    if (previous && current.equals(previous)) return;
    previous = current;
  }
}

const showing = (panel) => (r) => r.event === "state" && r.panels?.length === 1 && r.panels[0] === panel;

// For the tests that walk the road: a wait for reports from now on only (the
// sink keeps every report of the run), a test of state reports, and numbered
// settled screenshots in `dir`.
const since = (sink) => {
  const mark = sink.reports.length;
  return (match) => sink.waitFor((r) => sink.reports.indexOf(r) >= mark && match(r));
};
const state = (match) => (r) => r.event === "state" && match(r);
function numberedShots(sink, display, dir) {
  let shot = 0;
  return (name) => settledScreenshot(sink, display(), `${String(++shot).padStart(2, "0")}-${name}`, dir);
}

// Until the page's store holds every key of `wanted` in part `cache`.
async function cacheHolds(sink, wanted) {
  for (;;) {
    const next = since(sink);
    sink.send({ readKeys: "cache" });
    const { keys } = await next((r) => r.event === "keys" && r.part === "cache");
    if (wanted.every((key) => keys.includes(key))) return keys;
  }
}

// The world the road suites run in: the stand-in hosted app on localhost:3000
// (control on 3099) with the till pages built for it into `pages`, a display,
// the driver's sink and numbered screenshots in `dir` (emptied first).
// `stop` ends the program given and everything started here.
async function startRoad(pages, dir) {
  // loaded here: the stand-in's modules are only for the road suites
  const { startHostedApp } = require("../../fixtures/hosted-app/server.js");
  const { buildPages } = require("../../fixtures/hosted-app/build-pages.js");
  await fsp.rm(dir, { recursive: true, force: true });
  buildPages(pages);
  const xvfb = await startXvfb();
  let hosted;
  let sink;
  try {
    hosted = await startHostedApp({ port: 3000, pages, controlPort: 3099 });
    sink = await startSink();
  } catch (error) {
    await hosted?.close();
    xvfb.process.kill();
    throw error;
  }
  return {
    xvfb,
    hosted,
    sink,
    snap: numberedShots(sink, () => xvfb.display, dir),
    async stop(program) {
      await screenshot(xvfb.display, "last", dir).catch(() => {});
      await program?.stop();
      await sink.close();
      await hosted.close();
      xvfb.process.kill();
    },
  };
}

// What a till of the stand-in caches for this person at an online sign-in.
const offlineNeeds = (person) => [`credential:${person.id}`, `session:${person.id}`, "prices:b-ikeja", "staff:b-ikeja", "till-state"];
const atUrl = (url) => (r) => r.event === "state" && r.url === url;

module.exports = {
  PROGRAM,
  HOSTED_ROOT,
  DEADLINE_MS,
  STARTUP_FAILURE_STATUS,
  startSink,
  startXvfb,
  startProgram,
  startPrinterSink,
  screenshot,
  settledScreenshot,
  showing,
  atUrl,
  since,
  state,
  numberedShots,
  cacheHolds,
  offlineNeeds,
  startRoad,
};
