"use strict";
// Shared pieces of the browser tests: Debian's Chromium through playwright-core,
// the local pages on 127.0.0.1 under the local host name, the stand-in hosted
// app, and a stand-in for the shell's page API.

const fs = require("node:fs");
const fsp = require("node:fs/promises");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { before, after, beforeEach } = require("node:test");
const { chromium } = require("playwright-core");
const { startHostedApp } = require("../fixtures/hosted-app/server.js");

const ROOT = path.resolve(__dirname, "../..");
const LAUNCHER_DIR = path.join(ROOT, "web/launcher");
const TILL_PAGE = path.join(__dirname, "pages/till.html");
const OUTPUT_DIR = path.join(ROOT, "tests/output/launcher");
const LOCAL_HOST = "quillon.localhost";
const TILL_PATHS = ["/sign-in/offline", "/pos", "/pos/pay", "/locked"];

// The last guard on every wait: long enough for a loaded two-core machine.
const DEADLINE_MS = 120000;

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

// The compiled-in pages as the shell serves them: the launcher at "/" and
// "/index.html", its two assets, and a stand-in till page under the till routes.
async function startLocalPages() {
  const server = http.createServer(async (req, res) => {
    const pathname = new URL(req.url, "http://x").pathname;
    let file = null;
    if (pathname === "/" || pathname === "/index.html") file = path.join(LAUNCHER_DIR, "index.html");
    else if (pathname === "/start.js" || pathname === "/start.css") file = path.join(LAUNCHER_DIR, pathname);
    else if (TILL_PATHS.includes(pathname)) file = TILL_PAGE;
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    const body = await fsp.readFile(file);
    res.writeHead(200, { "content-type": TYPES[path.extname(file)], "cache-control": "no-store" });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    origin: `http://${LOCAL_HOST}:${port}`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// A helper program of the build: where ctest says, else in a build folder.
function builtTool(variable, relative) {
  const candidates = [
    process.env[variable],
    path.join(ROOT, "build-test", relative),
    path.join(ROOT, "build", relative),
  ].filter(Boolean);
  const found = candidates.find((candidate) => fs.existsSync(candidate));
  if (!found) throw new Error(`${path.basename(relative)} not built; run through ctest`);
  return found;
}

// The origin the running suite serves its local pages at.
let localOrigin;

// The connectivity script exactly as the program fills it for `hostedAddress`,
// acting on the suite's local origin.
function connectivityScript(hostedAddress) {
  return execFileSync(builtTool("QLN_BANNER_SCRIPT_TOOL", "tests/launcher/print_offline_banner_script"), [hostedAddress, localOrigin], {
    encoding: "utf8",
  });
}

async function launchBrowser() {
  const userDataDir = await fsp.mkdtemp(path.join(os.tmpdir(), "qln-chromium-"));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--host-resolver-rules=MAP ${LOCAL_HOST} 127.0.0.1`,
    ],
  });
  context.setDefaultTimeout(DEADLINE_MS);
  return {
    context,
    async close() {
      await context.close();
      await fsp.rm(userDataDir, { recursive: true, force: true });
    },
  };
}

// Installed before every document: the shell's page API, answering from `plan`.
// Each command's plan is {result}, {error} (rejects with it) or {pending: true}.
function shellStandIn(plan) {
  window.isQuillonDesktop = true;
  window.quillonShell = {
    invoke(command, args) {
      window.recordShellCall(command, location.href);
      const answer = plan[command];
      if (!answer) return Promise.reject({ code: "unknown", message: `no stand-in for ${command}` });
      if (answer.pending) return new Promise(() => {});
      if ("error" in answer) return Promise.reject(answer.error);
      return Promise.resolve(answer.result);
    },
  };
}

// A page with the stand-in shell API (its calls land in `page.shellCalls`) and,
// when `connectivityFor` is given, the connectivity script filled with it.
// `prepare` runs first, for what must precede both (a fake clock).
async function newPage(browser, plan, { connectivityFor, prepare } = {}) {
  const page = await browser.context.newPage();
  if (prepare) await prepare(page);
  page.shellCalls = [];
  await page.exposeFunction("recordShellCall", (command, url) => page.shellCalls.push({ command, url }));
  await page.addInitScript(shellStandIn, plan);
  if (connectivityFor) await page.addInitScript({ content: connectivityScript(connectivityFor) });
  return page;
}

// Resolves once the page has run every task queued before this call; the
// message channel is one of the few queues a fake clock leaves alone.
function settled(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
      }),
  );
}

// Resolves once `count` requests of the page to `url`, made after this call,
// have ended (answered or failed).
function requestsEnded(page, url, count = 1) {
  return new Promise((resolve, reject) => {
    const made = new Set();
    let ended = 0;
    const timer = setTimeout(() => reject(new Error(`${url}: ${ended} of ${count} requests ended`)), DEADLINE_MS);
    const asked = (request) => request.url() === url && made.add(request);
    const seen = (request) => {
      if (!made.delete(request) || ++ended < count) return;
      clearTimeout(timer);
      page.off("request", asked);
      page.off("requestfinished", seen);
      page.off("requestfailed", seen);
      resolve();
    };
    page.on("request", asked);
    page.on("requestfinished", seen);
    page.on("requestfailed", seen);
  });
}

async function screenshot(page, name) {
  await fsp.mkdir(OUTPUT_DIR, { recursive: true });
  await page.screenshot({ path: path.join(OUTPUT_DIR, `${name}.png`) });
}

async function visiblePanels(page) {
  return page.$$eval("main > section", (sections) => sections.filter((s) => !s.hidden).map((s) => s.id));
}

// One stand-in hosted app, local page server and browser for a whole suite,
// handed to `receive` once started; each test starts with the stand-in
// answering normally and an empty request log.
function browserSuite(receive) {
  const suite = {};
  before(async () => {
    suite.hosted = await startHostedApp({});
    suite.local = await startLocalPages();
    localOrigin = suite.local.origin;
    suite.browser = await launchBrowser();
    receive(suite);
  });
  after(async () => {
    await suite.browser?.close();
    await suite.local?.close();
    await suite.hosted?.close();
  });
  beforeEach(async () => {
    await suite.hosted.setMode("normal");
    suite.hosted.requests.length = 0;
  });
}

module.exports = {
  DEADLINE_MS,
  browserSuite,
  builtTool,
  LOCAL_HOST,
  TILL_PATHS,
  startHostedApp,
  startLocalPages,
  connectivityScript,
  launchBrowser,
  newPage,
  settled,
  requestsEnded,
  screenshot,
  visiblePanels,
};
