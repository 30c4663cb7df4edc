"use strict";
// The launcher page in Chromium against the stand-in hosted app on 127.0.0.1.

const { describe, test, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

const UPDATE_FAILED = "The update couldn't be installed. Quillon will try again next time it starts.";
const UPDATE_LINE = (version) =>
  `Quillon ${version} is ready to install. It takes about a minute, then Quillon opens again.`;

let hosted;
let local;
let browser;
let page;

h.browserSuite((suite) => ({ hosted, local, browser } = suite));

afterEach(async () => {
  await page?.close();
  page = undefined;
});

// The build's text for the hosted address has no trailing slash.
const hostedText = () => hosted.url.replace(/\/$/, "");

function plan(overrides = {}) {
  return {
    hosted_url: { result: hostedText() },
    check_update: { result: null },
    install_update: { error: { code: "update_failed", message: UPDATE_FAILED } },
    ...overrides,
  };
}

async function openLauncher(commands, path = "/index.html") {
  page = await h.newPage(browser, commands, { connectivityFor: hosted.url });
  await page.goto(local.origin + path);
  return page;
}

const calls = (command) => page.shellCalls.filter((call) => call.command === command).length;
const panelShown = (id, timeout = h.DEADLINE_MS) => page.locator(`#${id}`).waitFor({ state: "visible", timeout });
const openedHostedApp = () => page.waitForURL(hosted.url, { timeout: h.DEADLINE_MS });
// The probe's own time-out; an answer or a refusal must beat it.
const CHECK_TIMEOUT_MS = 8000;
// A fresh tab holds about:blank, then the launcher's entry, which is replaced.
const historyAfterReplace = 2;
const probes = () => hosted.requests.filter((r) => r.path === "/manifest.webmanifest" && r.headers["sec-fetch-mode"] === "no-cors");

async function bringOnline() {
  await browser.context.setOffline(true);
  await browser.context.setOffline(false);
}

describe("the page as loaded", () => {
  test("shows only the connecting panel, with the exact texts, ids and live regions", async () => {
    await openLauncher(plan({ hosted_url: { pending: true } }));
    const text = (selector) => page.$eval(selector, (e) => e.textContent.replace(/\s+/g, " ").trim());

    assert.equal(await page.getAttribute("html", "lang"), "en-NG");
    assert.equal(await page.title(), "Quillon");
    assert.equal(await text(".brand"), "Quillon");
    assert.deepEqual(await h.visiblePanels(page), ["connecting"]);

    const live = await page.$$eval("main > section", (all) => all.map((s) => [s.id, s.getAttribute("aria-live")]));
    assert.deepEqual(live, [
      ["connecting", "polite"],
      ["update", "polite"],
      ["installing", "polite"],
      ["offline", "assertive"],
    ]);

    assert.equal(await text("#connecting"), "Connecting to Quillon\u2026");
    assert.equal(await page.getAttribute("#connecting .spinner", "aria-hidden"), "true");
    assert.equal(await text("#update h1"), "Update Available");
    assert.equal(await text("#update p:has(#update-version)"), UPDATE_LINE("").replace("  ", " "));
    assert.equal(await page.$eval("#update-error", (e) => e.hidden), true);
    assert.equal(await text("#installing"), "Installing the update. Don't turn off this PC.");
    assert.equal(await page.getAttribute("#installing .spinner", "aria-hidden"), "true");
    assert.equal(await text("#offline h1"), "No Internet Connection");
    const offlineLines = await page.$$eval("#offline p", (ps) => ps.map((p) => p.textContent));
    assert.deepEqual(offlineLines, [
      "Quillon can't reach the pharmacy app. Check this PC's connection, then try again.",
      "You can keep selling on the offline till. Staff who have signed in on this PC in the last 7 days " +
        "unlock it with their PIN. Sales are kept on this PC and sync when the connection is back.",
    ]);

    const buttons = await page.$$eval("button", (all) => all.map((b) => [b.id, b.textContent, b.type, b.classList.contains("primary")]));
    assert.deepEqual(buttons, [
      ["install", "Install and Restart", "button", true],
      ["later", "Later", "button", false],
      ["retry", "Try Again", "button", true],
      ["offline-till", "Open Offline Till", "button", false],
    ]);
    await h.screenshot(page, "connecting");
  });

  test("a hidden panel stays hidden even where a rule lays it out as a row", async () => {
    await openLauncher(plan({ hosted_url: { pending: true } }));
    const display = await page.$$eval("main > section", (all) => all.map((s) => [s.id, getComputedStyle(s).display]));
    assert.deepEqual(display, [
      ["connecting", "flex"],
      ["update", "none"],
      ["installing", "none"],
      ["offline", "none"],
    ]);
  });

  for (const [scheme, colours] of Object.entries({
    light: { page: "rgb(250, 250, 250)", card: "rgb(255, 255, 255)", text: "rgb(26, 29, 31)", muted: "rgb(91, 97, 104)", border: "rgb(227, 229, 232)" },
    dark: { page: "rgb(17, 19, 21)", card: "rgb(26, 29, 31)", text: "rgb(238, 240, 242)", muted: "rgb(163, 169, 176)", border: "rgb(44, 48, 52)" },
  })) {
    test(`follows the ${scheme} colour scheme`, async () => {
      await hosted.setMode("down");
      await openLauncher(plan());
      await page.emulateMedia({ colorScheme: scheme });
      await panelShown("offline");
      const seen = await page.evaluate(() => {
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        return {
          page: style("body").backgroundColor,
          card: style(".card").backgroundColor,
          text: style("body").color,
          muted: style("#offline .muted").color,
          border: style(".card").borderTopColor,
          cardBorder: style(".card").borderTopWidth,
          radius: style(".card").borderTopLeftRadius,
          padding: style(".card").paddingTop,
          primary: [style("#retry").backgroundColor, style("#retry").color],
          font: style("body").fontFamily,
        };
      });
      assert.deepEqual(seen, {
        ...colours,
        cardBorder: "1px",
        radius: "12px",
        padding: "32px",
        primary: ["rgb(5, 204, 111)", "rgb(4, 51, 28)"],
        font: "system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif",
      });
      await h.screenshot(page, `offline-${scheme}`);
    });
  }

  test("the spinner turns in 0.8 s with a brand-coloured top arc; focus shows a 3 px ring", async () => {
    await hosted.setMode("down");
    await openLauncher(plan());
    await panelShown("offline");
    const spinner = await page.$eval("#connecting .spinner", (e) => {
      const s = getComputedStyle(e);
      return [s.width, s.height, s.borderTopWidth, s.borderTopColor, s.animationDuration, s.animationIterationCount];
    });
    assert.deepEqual(spinner, ["20px", "20px", "3px", "rgb(5, 204, 111)", "0.8s", "infinite"]);
    await page.keyboard.press("Tab");
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return [document.activeElement.id, s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
    });
    assert.deepEqual(ring, ["retry", "solid", "3px", "rgb(5, 204, 111)", "2px"]);
    const error = await page.$eval("#update-error", (e) => getComputedStyle(e).color);
    assert.equal(error, "rgb(242, 167, 167)");
  });

  test("a failing hosted_url leaves the connecting panel shown", async () => {
    await openLauncher(plan({ hosted_url: { error: { code: "x", message: "no" } } }));
    // The refusal is handled in the tasks queued with the call.
    while (calls("hosted_url") === 0) await h.settled(page);
    await h.settled(page);
    assert.deepEqual(await h.visiblePanels(page), ["connecting"]);
    assert.equal(probes().length, 0);
  });

  test("the card is at most 480 px wide and 32 px narrower than the window", async () => {
    await openLauncher(plan({ hosted_url: { pending: true } }));
    for (const [width, expected] of [[1280, 480], [400, 368]]) {
      await page.setViewportSize({ width, height: 700 });
      const seen = await page.$eval(".card", (card) => card.getBoundingClientRect().width);
      assert.equal(seen, expected);
    }
  });
});

describe("reaching the hosted app", () => {
  for (const mode of ["normal", "404", "500"]) {
    test(`an answer (${mode}) counts as reachable and opens the hosted root without a history entry`, async () => {
      await hosted.setMode(mode);
      await openLauncher(plan());
      await openedHostedApp();
      assert.equal(page.url(), hosted.url);
      assert.equal(await page.evaluate(() => history.length), historyAfterReplace);
      const [probe] = probes();
      assert.equal(probe.method, "GET");
      assert.equal(probe.headers["sec-fetch-mode"], "no-cors");
      assert.equal(calls("check_update"), 1);
    });
  }

  test("the hosted app sees the desktop marker", async () => {
    await openLauncher(plan());
    await openedHostedApp();
    assert.equal(await page.title(), "Quillon hosted app (stand-in)");
    assert.equal(await page.textContent("#desktop"), "window.isQuillonDesktop is set");
    await h.screenshot(page, "hosted-app");
  });

  test("a hosted app that is down shows the offline panel at once", async () => {
    await hosted.setMode("down");
    await openLauncher(plan());
    await panelShown("offline", CHECK_TIMEOUT_MS);
    assert.deepEqual(await h.visiblePanels(page), ["offline"]);
    assert.equal(calls("check_update"), 0);
  });

  test("a hosted app that never answers shows the offline panel after the 8 s time-out", async () => {
    await hosted.setMode("hang");
    const started = Date.now();
    await openLauncher(plan());
    assert.deepEqual(await h.visiblePanels(page), ["connecting"]);
    await panelShown("offline");
    assert.ok(Date.now() - started >= CHECK_TIMEOUT_MS - 500, "waited for the probe's time-out");
    assert.equal(probes().length, 1);
  });
});

describe("from the offline panel", () => {
  beforeEach(async () => {
    await hosted.setMode("down");
    await openLauncher(plan());
    await panelShown("offline");
  });

  test("Open Offline Till goes to the offline sign-in", async () => {
    await page.click("#offline-till");
    await page.waitForURL(`${local.origin}/sign-in/offline`);
    assert.equal(await page.evaluate(() => history.length), historyAfterReplace);
  });

  test("Try Again opens the hosted app once it answers", async () => {
    const retried = h.requestsEnded(page, `${hosted.url}manifest.webmanifest`);
    await page.click("#retry");
    await retried;
    await panelShown("offline");
    await hosted.setMode("normal");
    await page.click("#retry");
    await openedHostedApp();
  });

  test("coming back online restarts the flow by itself", async () => {
    await hosted.setMode("normal");
    await bringOnline();
    await openedHostedApp();
  });
});

describe("update offer", () => {
  for (const [name, answer] of Object.entries({
    "rejects": { error: { code: "update_failed", message: UPDATE_FAILED } },
    "answers null": { result: null },
    "never answers": { pending: true },
  })) {
    test(`no update panel when check_update ${name}`, async () => {
      await openLauncher(plan({ check_update: answer }));
      await openedHostedApp();
      assert.equal(calls("check_update"), 1);
    });
  }

  test("an update is offered once per load; Later opens the hosted app without a second check", async () => {
    await openLauncher(plan({ check_update: { result: { version: "1.2.3", notes: null } } }));
    await panelShown("update");
    assert.deepEqual(await h.visiblePanels(page), ["update"]);
    assert.equal(await page.textContent("#update-version"), "1.2.3");
    assert.equal(
      await page.$eval("#update p:has(#update-version)", (p) => p.textContent),
      UPDATE_LINE("1.2.3"),
    );
    await h.screenshot(page, "update");
    await page.click("#later");
    await openedHostedApp();
    assert.equal(calls("check_update"), 1);
    assert.equal(calls("hosted_url"), 2);
  });

  test("a later run in the same load opens the hosted app directly", async () => {
    await openLauncher(plan({ check_update: { result: { version: "1.2.3", notes: "Fixes" } } }));
    await panelShown("update");
    await bringOnline();
    await openedHostedApp();
    assert.equal(calls("check_update"), 1);
  });

  test("a new load of the page offers the same update again", async () => {
    await openLauncher(plan({ check_update: { result: { version: "1.2.3", notes: null } } }));
    await panelShown("update");
    await page.reload();
    await panelShown("update");
    assert.equal(calls("check_update"), 2);
  });
});

describe("installing", () => {
  const offered = (install_update) =>
    plan({ check_update: { result: { version: "2.0.0", notes: null } }, install_update });

  test("the installing panel stays while the installation runs", async () => {
    await openLauncher(offered({ pending: true }));
    await panelShown("update");
    await page.click("#install");
    await panelShown("installing");
    assert.deepEqual(await h.visiblePanels(page), ["installing"]);
    await h.screenshot(page, "installing");
  });

  for (const [name, error, line] of [
    ["update_failed", { code: "update_failed", message: UPDATE_FAILED }, UPDATE_FAILED],
    ["a rejection without a message", "broken", "The update couldn\u2019t be installed."],
    ["an empty message", { code: "x", message: "" }, "The update couldn\u2019t be installed."],
  ]) {
    test(`a failed installation (${name}) shows its line on the update panel`, async () => {
      await openLauncher(offered({ error }));
      await panelShown("update");
      await page.click("#install");
      await page.locator("#update-error").waitFor({ state: "visible", timeout: h.DEADLINE_MS });
      assert.deepEqual(await h.visiblePanels(page), ["update"]);
      assert.equal(await page.textContent("#update-error"), line);
      if (name === "update_failed") await h.screenshot(page, "update-failed");
      // Both buttons work again.
      await page.click("#install");
      await page.locator("#update-error").waitFor({ state: "visible", timeout: h.DEADLINE_MS });
      assert.equal(calls("install_update"), 2);
      await page.click("#later");
      await openedHostedApp();
    });
  }
});
