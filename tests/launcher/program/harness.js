"use strict";
// Shared pieces of the tests that run the real program: a display, the program
// itself with a home of its own, the sink its page driver talks to, screenshots.

const { spawn, execFile } = require("node:child_process");
const fsp = require("node:fs/promises");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");

const PROGRAM = process.env.QLN_PROGRAM;
const DRIVER = path.join(__dirname, "driver.js");
const SESSION_BUS = path.resolve(__dirname, "../../fixtures/session-bus/session.conf");
const OUTPUT_DIR = path.resolve(__dirname, "../../output/launcher");
const HOSTED_ROOT = "http://localhost:3000/";
// The last guard on every wait: long enough for a loaded two-core machine.
const DEADLINE_MS = 120000;

// Where the page driver reports and fetches its commands (clicks, window events).
function startSink() {
  const reports = [];
  const commands = [];
  const waiters = new Set();
  let paints = 0;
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
        dispatch: (type) => commands.push({ dispatch: type }),
        send: (command) => commands.push(command),
        // Resolves once the page has painted what it last reported.
        async painted() {
          const paint = ++paints;
          commands.push({ paint });
          await this.waitFor((r) => r.event === "painted" && r.paint === paint);
        },
        // The first report that `match` accepts, old or new.
        waitFor(match, timeout = DEADLINE_MS) {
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
        close: () =>
          new Promise((done) => {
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

// `env` adds to the program's environment; `files` (path in the home: text) are
// written before it starts. Its temporary folder is `tmp`, in the program's
// home, which `stop` removes.
async function startProgram(display, env = {}, files = {}) {
  const home = await fsp.mkdtemp(path.join(os.tmpdir(), "qln-program-"));
  const tmp = path.join(home, "tmp");
  await fsp.mkdir(tmp);
  for (const [name, text] of Object.entries(files)) {
    await fsp.mkdir(path.dirname(path.join(home, name)), { recursive: true });
    await fsp.writeFile(path.join(home, name), text);
  }
  const child = spawn("dbus-run-session", [`--config-file=${SESSION_BUS}`, "--", PROGRAM], {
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
      QLN_TEST_DRIVER: DRIVER,
      ...env,
    },
    stdio: ["ignore", "ignore", "pipe"],
    detached: true,
  });
  let stderr = "";
  let status = null;
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) =>
    child.once("exit", (code, signal) => resolve((status = { code, signal }))),
  );
  return {
    tmp,
    exited,
    // Null while the program runs.
    get status() {
      return status;
    },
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

// The display may show the page's paint a moment later: shoot until two
// shots in a row agree (a turning spinner never does), at most a few times.
async function settledScreenshot(sink, display, name) {
  const file = path.join(OUTPUT_DIR, `program-${name}.png`);
  let previous = null;
  for (let shot = 0; shot < 8; shot++) {
    await sink.painted();
    await screenshot(display, name);
    const current = await fsp.readFile(file);
    if (previous && current.equals(previous)) return;
    previous = current;
  }
}

const showing = (panel) => (r) => r.event === "state" && r.panels?.length === 1 && r.panels[0] === panel;
const atUrl = (url) => (r) => r.event === "state" && r.url === url;

module.exports = {
  PROGRAM,
  HOSTED_ROOT,
  DEADLINE_MS,
  startSink,
  startXvfb,
  startProgram,
  screenshot,
  settledScreenshot,
  showing,
  atUrl,
};
