"use strict";
// The launcher's update panel in the real program: the automation build under
// Xvfb, in a network namespace of the test's own, with its updater pointed at
// the stand-in update service on 127.0.0.1 and at a key made for this run.
// Run through ctest, which starts this file under `unshare --net` with
// QLN_PROGRAM set.

const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fsp = require("node:fs/promises");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const { startHostedApp } = require("../fixtures/hosted-app/server.js");
const { startUpdateServer } = require("../fixtures/update-server/server.js");
const { makeRelease, INSTALLER_NAME, RECORD_NAME } = require("../fixtures/update-server/release.js");
const { PROGRAM, HOSTED_ROOT, DEADLINE_MS, startSink, startXvfb, startProgram, settledScreenshot, showing, atUrl } = require(
  "./program/harness.js",
);

const VERSION = "0.2.0";
const LAUNCHER = "quillon://localhost/index.html";
const HEADING = "Update Available";
const READY = `Quillon ${VERSION} is ready to install. It takes about a minute, then Quillon opens again.`;
const BUTTONS = ["Install and Restart", "Later"];
const INSTALL_FAILED = "The update couldn't be installed. Quillon will try again next time it starts.";
// The updater fills {{target}} with the operating system it was built for.
const TARGET = process.platform === "win32" ? "windows" : process.platform;
const MANIFEST_PATH = `/desktop/${TARGET}/latest.json`;
const PACKAGE_PATH = `/download/Quillon-${VERSION}.zip`;

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, fail) => (timer = setTimeout(() => fail(new Error(`${what}: not within ${ms} ms`)), ms))),
  ]);
}

// The hand-over's folders in the program's temporary folder.
async function updaterFolders(tmp) {
  return (await fsp.readdir(tmp)).filter((name) => name.startsWith(`Quillon-${VERSION}-updater-`));
}

// The installer runs on after the program has gone; wait for what it wrote.
async function installerRecord(tmp) {
  const deadline = Date.now() + DEADLINE_MS;
  while (Date.now() < deadline) {
    for (const folder of await updaterFolders(tmp)) {
      const record = path.join(tmp, folder, RECORD_NAME);
      try {
        return { folder: path.join(tmp, folder), lines: (await fsp.readFile(record, "utf8")).split("\n").slice(0, -1) };
      } catch {}
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("the installer wrote no record");
}

describe("updates in the program", { skip: !PROGRAM && "QLN_PROGRAM is not set" }, () => {
  let xvfb;
  let hosted;
  let releaseDir;
  let release;
  let service;
  let sink;
  let program;

  const requested = (pathname) => service.requests.filter((r) => r.path === pathname);

  before(async () => {
    xvfb = await startXvfb();
    hosted = await startHostedApp({ port: 3000 });
    releaseDir = await fsp.mkdtemp(path.join(os.tmpdir(), "qln-release-"));
    release = makeRelease(releaseDir, { version: VERSION });
    service = await startUpdateServer({ release });
  });

  after(async () => {
    await service?.close();
    await hosted?.close();
    xvfb?.process.kill();
    if (releaseDir) await fsp.rm(releaseDir, { recursive: true, force: true });
  });

  beforeEach(async () => {
    sink = await startSink();
    service.requests.length = 0;
  });

  afterEach(async () => {
    await program?.stop();
    program = undefined;
    await sink?.close();
  });

  async function launch({ answer = "newer", package: served = "good" } = {}) {
    service.set({ answer, package: served });
    program = await startProgram(xvfb.display, {
      QLN_TEST_UPDATE_ENDPOINT: service.endpoint,
      QLN_TEST_UPDATE_PUBKEY: release.pubkey,
    });
  }

  test("a newer release: the update panel with its texts; Later opens the hosted app without another check", async () => {
    await launch();
    const panel = await sink.waitFor(showing("update"));
    assert.equal(panel.url, LAUNCHER);
    assert.deepEqual(panel.texts, [HEADING, READY, ...BUTTONS]);
    assert.equal(panel.error, null);
    assert.deepEqual(
      requested(MANIFEST_PATH).map((r) => r.accept),
      ["application/json"],
    );
    await settledScreenshot(sink, xvfb.display, "update");

    sink.click("#later");
    await sink.waitFor(atUrl(HOSTED_ROOT));
    assert.equal(requested(MANIFEST_PATH).length, 1);
  });

  test("offered once per load: a later run of the flow opens the hosted app directly", async () => {
    await launch();
    await sink.waitFor(showing("update"));
    // The PC coming back online runs the flow again in the same load.
    sink.dispatch("online");
    await sink.waitFor(atUrl(HOSTED_ROOT));
    assert.equal(sink.reports.filter(showing("update")).length, 1);
    assert.equal(requested(MANIFEST_PATH).length, 1);
  });

  test("Install and Restart: the installer starts with the passive arguments and the program ends with status 0", async () => {
    await launch();
    await sink.waitFor(showing("update"));
    sink.click("#install");
    const status = await withTimeout(program.exited, DEADLINE_MS, "the program's end");
    assert.deepEqual(status, { code: 0, signal: null }, program.stderr);
    // The shell cleaned up before the installer took over: no navigation
    // guard's folder is left in the runtime folder (the program's home here).
    assert.deepEqual(
      (await fsp.readdir(program.home)).filter((name) => name.startsWith("quillon-")),
      [],
    );

    const record = await installerRecord(program.tmp);
    assert.deepEqual(record.lines, [path.join(record.folder, INSTALLER_NAME), "/P", "/UPDATE", "/R", "/ARGS"]);
    // The install made a check of its own before the download.
    assert.equal(requested(MANIFEST_PATH).length, 2);
    assert.deepEqual(
      requested(PACKAGE_PATH).map((r) => r.accept),
      ["application/octet-stream"],
    );
  });

  test("a tampered package: the error line on the update panel, nothing written, the program carries on", async () => {
    await launch({ package: "tampered" });
    await sink.waitFor(showing("update"));
    sink.click("#install");
    const failed = await sink.waitFor((r) => showing("update")(r) && r.error !== null);
    assert.equal(failed.error, INSTALL_FAILED);
    assert.deepEqual(failed.texts, [HEADING, READY, INSTALL_FAILED, ...BUTTONS]);
    assert.equal(requested(PACKAGE_PATH).length, 1);
    assert.deepEqual(await updaterFolders(program.tmp), []);
    await settledScreenshot(sink, xvfb.display, "update-failed");

    assert.equal(program.status, null, "the program still runs");
    sink.click("#later");
    await sink.waitFor(atUrl(HOSTED_ROOT));
  });

  test("an installer that does not start: the error line, and the navigation guard's channel is back for the program that carries on", async () => {
    await launch({ package: "unstartable" });
    await sink.waitFor(showing("update"));
    const [before] = (await fsp.readdir(program.home)).filter((name) => name.startsWith("quillon-"));
    assert.ok(before, "the guard's folder in the runtime folder");
    sink.click("#install");
    const failed = await sink.waitFor((r) => showing("update")(r) && r.error !== null);
    assert.equal(failed.error, INSTALL_FAILED);
    assert.equal(requested(PACKAGE_PATH).length, 1);
    assert.equal(program.status, null, "the program still runs");

    // The clean-up before the hand-over is undone under the same names, which
    // the web processes to come were given: the module's link and a socket
    // that answers the guard's question.
    const folder = path.join(program.home, before);
    const module = await fsp.readdir(path.join(folder, "extension"));
    assert.deepEqual(module, ["libquillon-navigation-guard.so"]);
    const answer = await new Promise((resolve, reject) => {
      const socket = net.connect(path.join(folder, "channel", "navigation"));
      socket.once("error", reject);
      socket.once("data", (data) => {
        socket.destroy();
        resolve(data.toString());
      });
      socket.write("18446744073709551615 https://elsewhere.example/\n");
    });
    assert.equal(answer, "0");

    sink.click("#later");
    await sink.waitFor(atUrl(HOSTED_ROOT));
  });

  for (const [name, answer] of [
    ["the running version", "same"],
    ["no update (204)", "none"],
  ]) {
    test(`a manifest with ${name}: no update panel, the hosted app opens`, async () => {
      await launch({ answer });
      const opened = await sink.waitFor(atUrl(HOSTED_ROOT));
      assert.equal(opened.desktop, true);
      assert.equal(sink.reports.filter(showing("update")).length, 0);
      assert.equal(requested(MANIFEST_PATH).length, 1);
    });
  }
});
