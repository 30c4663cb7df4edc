"use strict";
// The connectivity script, as the program fills it, on local till pages served
// under the local host name (http://quillon.localhost:PORT, mapped to 127.0.0.1).

const { describe, test, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

const BAR_STYLE =
  "position:fixed;left:50%;bottom:16px;transform:translateX(-50%);z-index:2147483647;display:flex;gap:16px;" +
  "align-items:center;padding:12px 16px;border-radius:12px;background:#12372a;color:#fff;" +
  "font:14px/1.4 system-ui,sans-serif;box-shadow:0 8px 24px rgba(0,0,0,.25)";
const BUTTON_STYLE =
  "flex:none;padding:8px 14px;border:0;border-radius:8px;background:#5bc27a;color:#0b2018;" +
  "font:600 14px system-ui,sans-serif;cursor:pointer";
const BAR_TEXT =
  "The connection is back. Finish the sale on screen, then open the full app to sync this till\u2019s offline sales.";
// Long enough for a check that would show the bar to have done so (it takes
// a few milliseconds on loopback).
const SETTLE_MS = 1000;

let hosted;
let local;
let browser;
let page;

h.browserSuite((suite) => ({ hosted, local, browser } = suite));

afterEach(async () => {
  await page?.close();
  page = undefined;
  await browser.context.setOffline(false);
});

// The launcher stays on its connecting panel: these tests are about the script.
async function openPage(url, { connectivity = true, prepare } = {}) {
  page = await h.newPage(browser, { hosted_url: { pending: true } }, {
    connectivityFor: connectivity ? hosted.url : undefined,
    prepare,
  });
  await page.goto(url);
  return page;
}

const bars = () => page.locator('[role="status"]');
const barShown = () => bars().first().waitFor({ state: "attached", timeout: 5000 });
const probes = () => hosted.requests.filter((r) => r.path === "/manifest.webmanifest" && r.headers["sec-fetch-mode"] === "no-cors");

async function bringOnline() {
  await browser.context.setOffline(true);
  await browser.context.setOffline(false);
}

describe("on till pages", () => {
  test("navigator.onLine is false from the page's first script, with a network", async () => {
    for (const path of h.TILL_PATHS) {
      await openPage(local.origin + path);
      const seen = await page.evaluate(() => {
        const proto = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(navigator), "onLine");
        return {
          first: window.onLineAtFirstScript,
          now: navigator.onLine,
          onPrototype: typeof proto.get === "function" && proto.configurable,
          ownProperty: Object.getOwnPropertyDescriptor(navigator, "onLine") === undefined,
        };
      });
      assert.deepEqual(seen, { first: false, now: false, onPrototype: true, ownProperty: true }, path);
      await page.close();
    }
  });

  test("the script adds no global name", async () => {
    const names = async (connectivity) => {
      await openPage(`${local.origin}/pos`, { connectivity });
      const all = await page.evaluate(() => Object.getOwnPropertyNames(window).sort());
      await page.close();
      return all;
    };
    assert.deepEqual(await names(true), await names(false));
  });

  for (const mode of ["normal", "404", "500"]) {
    test(`a hosted app answering (${mode}) brings the bar once the document has loaded`, async () => {
      await hosted.setMode(mode);
      await openPage(`${local.origin}/pos`);
      await barShown();
      const bar = await page.evaluate(() => {
        const el = document.querySelector('[role="status"]');
        const [text, button] = el.children;
        return {
          lastChild: document.body.lastElementChild === el,
          tag: el.tagName,
          style: el.getAttribute("style"),
          children: el.children.length,
          text: text.textContent,
          textIsButton: text.tagName === "BUTTON",
          button: [button.tagName, button.type, button.textContent, button.getAttribute("style")],
          onLine: navigator.onLine,
        };
      });
      assert.deepEqual(bar, {
        lastChild: true,
        tag: "DIV",
        style: BAR_STYLE,
        children: 2,
        text: BAR_TEXT,
        textIsButton: false,
        button: ["BUTTON", "button", "Open Full App", BUTTON_STYLE],
        onLine: false,
      });
      const [probe] = probes();
      assert.equal(probe.method, "GET");
      assert.equal(probe.headers["cache-control"], "no-cache");
      if (mode === "normal") await h.screenshot(page, "till-bar");
    });
  }

  test("with the hosted app down, the bar waits for the online event", async () => {
    await hosted.setMode("down");
    await openPage(`${local.origin}/sign-in/offline`);
    await page.waitForTimeout(SETTLE_MS);
    assert.equal(await bars().count(), 0);
    await hosted.setMode("normal");
    await bringOnline();
    await barShown();
    const events = await page.evaluate(() => [window.onlineEvents, window.offlineEvents, navigator.onLine]);
    assert.deepEqual(events, [1, 1, false], "the events still fire; the flag stays false");
  });

  test("the 60 s timer checks again, and checking stops once the bar is shown", async () => {
    await hosted.setMode("down");
    await openPage(`${local.origin}/pos`, { prepare: (p) => p.clock.install() });
    await page.waitForTimeout(SETTLE_MS);
    await hosted.setMode("normal");
    // The fake clock also moves with real time, hence the margins.
    await page.clock.runFor(55000);
    await page.waitForTimeout(SETTLE_MS);
    assert.equal(await bars().count(), 0);
    assert.equal(probes().length, 0);
    await page.clock.runFor(5000);
    await barShown();
    assert.equal(probes().length, 1);

    await page.clock.runFor(180000);
    await bringOnline();
    await page.waitForTimeout(SETTLE_MS);
    assert.equal(probes().length, 1);
    assert.equal(await bars().count(), 1);
  });

  test("overlapping checks add one bar", async () => {
    const held = [];
    await openPage(`${local.origin}/pos`, {
      prepare: (p) => p.route(`${hosted.url}manifest.webmanifest`, (route) => held.push(route)),
    });
    await page.waitForLoadState("domcontentloaded");
    await page.evaluate(() => {
      for (let i = 0; i < 3; i++) window.dispatchEvent(new Event("online"));
    });
    while (held.length < 4) await page.waitForTimeout(50);
    await Promise.all(held.map((route) => route.continue()));
    await barShown();
    await page.waitForTimeout(SETTLE_MS);
    assert.equal(await bars().count(), 1);
  });

  test("Open Full App replaces the page with the launcher; the next till page shows its own bar", async () => {
    await openPage(`${local.origin}/pos/pay`);
    await barShown();
    const before = await page.evaluate(() => history.length);
    await page.click("text=Open Full App");
    await page.waitForURL(`${local.origin}/index.html`);
    assert.equal(await page.evaluate(() => history.length), before);
    assert.equal(await page.evaluate(() => navigator.onLine), true);

    await page.goto(`${local.origin}/pos/pay`);
    await barShown();
    await page.waitForTimeout(SETTLE_MS);
    assert.equal(await bars().count(), 1);
  });
});

describe("where the script does nothing", () => {
  const cases = [
    ["the launcher at /", () => `${local.origin}/`],
    ["the launcher at /index.html", () => `${local.origin}/index.html`],
    ["a hosted page", () => hosted.url],
  ];
  for (const [name, url] of cases) {
    test(`${name}: the browser's own flag, no check, no bar`, async () => {
      await openPage(url());
      await bringOnline();
      await page.waitForTimeout(SETTLE_MS);
      assert.equal(await page.evaluate(() => navigator.onLine), true);
      assert.equal(await bars().count(), 0);
      assert.equal(probes().length, 0);
    });
  }
});
