"use strict";
// The launcher in the real program: the automation build under Xvfb, in a
// network namespace of the test's own (so http://localhost:3000, the hosted
// address of the test build, is the stand-in's alone). Run through ctest, which
// starts this file under `unshare --net` with QLN_PROGRAM set.

const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { startHostedApp } = require("../fixtures/hosted-app/server.js");
const { PROGRAM, HOSTED_ROOT, DEADLINE_MS, startSink, startXvfb, startProgram, screenshot, showing } = require(
  "./program/harness.js",
);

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
    await sink.painted();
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
    await sink.painted();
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
    const withBar = await sink.waitFor((r) => till(r) && r.bar !== null, 60000 + DEADLINE_MS);
    assert.equal(
      withBar.bar,
      "The connection is back. Finish the sale on screen, then open the full app to sync this till\u2019s offline sales.Open Full App",
    );
    await sink.painted();
    await screenshot(xvfb.display, "till-bar");
    // The button leads to /index.html, whose launcher finds the app and opens it.
    sink.send({ clickText: "Open Full App" });
    await sink.waitFor((r) => r.event === "state" && r.url === HOSTED_ROOT);
  });

  test("hang: connecting, then the offline panel after the probe's time-out; Try Again opens the app", async () => {
    // The probe cannot start before the program does.
    const started = Date.now();
    await launch("hang");
    await sink.waitFor(showing("connecting"));
    await sink.painted();
    await screenshot(xvfb.display, "connecting");
    await sink.waitFor(showing("offline"));
    assert.ok(Date.now() - started >= 7500, "waited for the probe's 8 s time-out");
    await hosted.setMode("normal");
    sink.click("#retry");
    await sink.waitFor((r) => r.event === "state" && r.url === HOSTED_ROOT);
  });
});
