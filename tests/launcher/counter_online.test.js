"use strict";
// The counter online in Chromium against the stand-in hosted app, with what
// its data set keeps waiting at Ikeja: the cashier signs in, resumes the held
// sale, pays the prescription signed off for payment, collects the transfer
// by typing its number and the held item by "/pos?hold=". Runs in a network
// namespace of its own (tests/launcher/CMakeLists.txt): the stand-in listens
// on localhost:3000 and its API on localhost:3002, the addresses the pages
// are built for. Screenshots land in tests/output/counter-online/.

const { describe, test, before, after, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startHostedApp } = require("../fixtures/hosted-app/server.js");
const { buildPages } = require("../fixtures/hosted-app/build-pages.js");
const { launchBrowser } = require("./harness.js");

const ROOT = path.resolve(__dirname, "../..");
const SHOTS = path.join(ROOT, "tests/output/counter-online");
const PAGES = process.env.QLN_HOSTED_PAGES ?? path.join(ROOT, "build-test/hosted-pages");
const HOSTED = "http://localhost:3000";
const SEARCH = "Scan a barcode, or enter a product name";

describe("the counter online, against the stand-in hosted app", () => {
  let hosted;
  let browser;
  let page;
  const shot = (name) => page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
  const lines = () => page.locator("tr[data-line]").allInnerTexts();
  const toast = (text) => page.getByRole("status").filter({ hasText: text }).first();
  const field = () => page.getByRole("combobox", { name: SEARCH });

  before(async () => {
    fs.rmSync(SHOTS, { recursive: true, force: true });
    fs.mkdirSync(SHOTS, { recursive: true });
    buildPages(PAGES);
    hosted = await startHostedApp({ port: 3000, pages: PAGES });
    browser = await launchBrowser();
    // Chromium counts a namespace with only loopback as offline; the till is online here.
    await browser.context.addInitScript(() =>
      Object.defineProperty(Navigator.prototype, "onLine", { configurable: true, get: () => true }),
    );
    page = await browser.context.newPage();
    const cashier = hosted.dataSet.staff.find((s) => s.role === "cashier" && s.branchId === "b-ikeja");
    await page.goto(`${HOSTED}/sign-in`);
    await page.getByLabel("Email or phone number").fill(cashier.email);
    await page.getByLabel("Password").fill(cashier.password);
    await page.getByRole("button", { name: "Sign In", exact: true }).click();
    await page.waitForURL(`${HOSTED}/pos`);
    await field().waitFor();
  });

  // what the page showed when a step failed
  afterEach(async (t) => {
    if (page && t.passed === false) await page.screenshot({ path: path.join(SHOTS, "failed.png") }).catch(() => {});
  });

  after(async () => {
    await browser?.close();
    await hosted?.close();
  });

  test("\"Held Sales 1\" resumes the sale held this morning", async () => {
    await page.getByRole("button", { name: "Held Sales 1" }).click();
    const dialog = page.getByRole("dialog", { name: "Held Sales" });
    await dialog.getByText("Blue basket").waitFor();
    assert.match(await dialog.innerText(), /2 items · ₦[\d,]+/);
    assert.match(await dialog.innerText(), /Held by Ngozi Okafor on Till 2 at \d\d:\d\d/);
    await shot("held-sales");
    await dialog.getByRole("button", { name: "Resume Sale" }).click();
    await dialog.waitFor({ state: "detached" });
    const shown = await lines();
    assert.equal(shown.length, 2);
    assert.match(shown[0], /^Vitamin C 1000mg tablet/);
    assert.match(shown[1], /^Bottled water 75cl bottle/);
    assert.equal(await page.getByRole("button", { name: "Held Sales 0" }).isDisabled(), true);
    await shot("held-sale-resumed");
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await page.getByRole("dialog", { name: "Clear this sale?" }).getByRole("button", { name: "Clear Sale" }).click();
    await page.getByText("Scan or search to start").waitFor();
  });

  test("\"Prescriptions to Pay 1\" adds the prescription, which is paid online", async () => {
    await page.getByRole("button", { name: "Prescriptions to Pay 1" }).click();
    const dialog = page.getByRole("dialog", { name: "Prescriptions to Pay" });
    await dialog.getByText("RX-0042 · Chidi Okonkwo").waitFor();
    await shot("prescriptions-to-pay");
    await dialog.getByRole("button", { name: "Add to Sale" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".sale-line-name", { hasText: "Amoxicillin 500mg" }).waitFor();
    const panel = page.getByRole("complementary", { name: "This sale" });
    assert.match(await panel.innerText(), /Chidi Okonkwo/);
    assert.equal(await page.getByRole("button", { name: "Hold Sale" }).isDisabled(), true);
    await shot("prescription-added");
    await page.keyboard.press("F8");
    await page.waitForURL(/\/pos\/pay\?method=cash$/);
    await page.getByRole("button", { name: "Exact" }).click();
    await page.waitForURL(/\/pos\/sales\//);
    const sale = hosted.api.sales.at(-1);
    assert.deepEqual(sale.lines, []);
    const sent = hosted.api.requests.filter((r) => r.path === "/counter-sales").at(-1);
    assert.deepEqual(sent.body.prescriptionIds, ["rx-0042"]);
    await page.goto(`${HOSTED}/pos`);
    await page.getByRole("button", { name: "Prescriptions to Pay 0" }).waitFor();
  });

  test("typing the transfer's number collects it: one line of the three received packs", async () => {
    await field().fill("to-1007");
    await page.keyboard.press("Enter");
    await toast("TO-1007 added").waitFor();
    assert.equal(await field().inputValue(), "");
    const shown = await lines();
    assert.equal(shown.length, 1);
    assert.match(shown[0], /^Paracetamol 500mg tablet/);
    assert.equal(await page.locator("tr[data-line] output").innerText(), "3");
    // entered again, the line stays at what was received
    await field().fill("TO-1007");
    await page.keyboard.press("Enter");
    await page.getByText("1 item · 3 units").waitFor();
    await shot("transfer-collected");
  });

  test("\"/pos?hold=\" adds the item Victoria Island holds here; a wrong number says so", async () => {
    await page.goto(`${HOSTED}/pos?hold=sh-vis-17`);
    await page.getByText("Held for SH-VIS-17 · from Victoria Island").waitFor();
    assert.equal(new URL(page.url()).search, "");
    assert.match((await lines()).join("\n"), /4 · held/);
    await field().fill("SH-VIS-99");
    await page.keyboard.press("Enter");
    await toast("SH-VIS-99 not added").waitFor();
    assert.match(await toast("SH-VIS-99 not added").innerText(), /Nothing is held here under SH-VIS-99\./);
    await shot("held-item-collected");
  });
});
