"use strict";
// The connectivity script, as the program fills it, on local till pages served
// under a stand-in local origin (http://quillon.localhost:PORT, mapped to 127.0.0.1).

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
const barShown = () => bars().first().waitFor({ state: "attached", timeout: h.DEADLINE_MS });
const probeUrl = () => `${hosted.url}manifest.webmanifest`;
// Register before the page probes; resolves once `count` probes have ended
// and the page has handled what they brought.
const probesEnded = (p, count = 1) => {
  const ended = h.requestsEnded(p, probeUrl(), count);
  return async () => {
    await ended;
    await h.settled(p);
  };
};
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
    let refused;
    await openPage(`${local.origin}/sign-in/offline`, { prepare: (p) => (refused = probesEnded(p)) });
    await refused();
    assert.equal(await bars().count(), 0);
    await hosted.setMode("normal");
    await bringOnline();
    await barShown();
    const events = await page.evaluate(() => [window.onlineEvents, window.offlineEvents, navigator.onLine]);
    assert.deepEqual(events, [1, 1, false], "the events still fire; the flag stays false");
  });

  test("the 60 s timer checks again, and checking stops once the bar is shown", async () => {
    await hosted.setMode("down");
    let refused;
    await openPage(`${local.origin}/pos`, {
      prepare: async (p) => {
        // Paused, the fake clock moves only when told: real time does not count.
        // The jump ahead leaves room for the time that passes between the two
        // calls on a busy machine; no page has set a timer yet.
        const start = Date.now();
        await p.clock.install({ time: start });
        await p.clock.pauseAt(start + 60 * 60_000);
        refused = probesEnded(p);
      },
    });
    await refused();
    await hosted.setMode("normal");
    await page.clock.runFor(59000);
    await h.settled(page);
    assert.equal(await bars().count(), 0);
    assert.equal(probes().length, 0);
    const answered = probesEnded(page);
    await page.clock.runFor(1000);
    await barShown();
    await answered();
    assert.equal(probes().length, 1);

    await page.clock.runFor(180000);
    await bringOnline();
    await h.settled(page);
    assert.equal(probes().length, 1);
    assert.equal(await bars().count(), 1);
  });

  test("overlapping checks add one bar", async () => {
    const held = [];
    let allHeld;
    const fourHeld = new Promise((resolve) => (allHeld = resolve));
    let ended;
    await openPage(`${local.origin}/pos`, {
      prepare: async (p) => {
        ended = probesEnded(p, 4);
        await p.route(probeUrl(), (route) => held.push(route) === 4 && allHeld());
      },
    });
    await page.waitForLoadState("domcontentloaded");
    await page.evaluate(() => {
      for (let i = 0; i < 3; i++) window.dispatchEvent(new Event("online"));
    });
    await fourHeld;
    await Promise.all(held.map((route) => route.continue()));
    await ended();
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

    const again = probesEnded(page);
    await page.goto(`${local.origin}/pos/pay`);
    await barShown();
    await again();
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
      await h.settled(page);
      assert.equal(await page.evaluate(() => navigator.onLine), true);
      assert.equal(await bars().count(), 0);
      assert.equal(probes().length, 0);
    });
  }
});
