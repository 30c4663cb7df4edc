"use strict";

// The launcher: opens the hosted app when it answers, offers a published
// update once per load, and offers the offline till when it doesn't answer.

const CHECK_TIMEOUT_MS = 8000;
const UPDATE_TIMEOUT_MS = 5000;
const PANELS = ["connecting", "update", "installing", "offline"];
const INSTALL_FAILED = "The update couldn\u2019t be installed.";

let updateOffered = false;

function invoke(command) {
  return window.quillonShell.invoke(command, {});
}

function hostedUrl() {
  return invoke("hosted_url");
}

async function reachable(base) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), CHECK_TIMEOUT_MS);
  try {
    // Any answer counts, opaque or with an error status: the origin is up.
    await fetch(new URL("/manifest.webmanifest", base).href, {
      method: "GET",
      mode: "no-cors",
      cache: "no-store",
      signal: controller.signal,
    });
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

function show(panel) {
  for (const id of PANELS) {
    document.getElementById(id).hidden = id !== panel;
  }
}

function newerVersion() {
  const timeout = new Promise((resolve) => setTimeout(() => resolve(null), UPDATE_TIMEOUT_MS));
  const check = invoke("check_update").then(
    (update) => update ?? null,
    () => null,
  );
  return Promise.race([check, timeout]);
}

async function start() {
  show("connecting");
  const base = await hostedUrl();
  if (!(await reachable(base))) {
    show("offline");
    return;
  }
  const update = updateOffered ? null : await newerVersion();
  if (update) {
    updateOffered = true;
    document.getElementById("update-version").textContent = update.version;
    show("update");
    return;
  }
  openApp(base);
}

function openApp(base) {
  window.location.replace(new URL("/", base).href);
}

async function install() {
  const error = document.getElementById("update-error");
  error.hidden = true;
  show("installing");
  try {
    // On success the program ends and this call never settles.
    await invoke("install_update");
  } catch (failure) {
    const message = failure && typeof failure.message === "string" ? failure.message : "";
    error.textContent = message || INSTALL_FAILED;
    error.hidden = false;
    show("update");
  }
}

document.addEventListener("DOMContentLoaded", () => {
  document.getElementById("retry").addEventListener("click", start);
  document.getElementById("install").addEventListener("click", install);
  document.getElementById("later").addEventListener("click", async () => openApp(await hostedUrl()));
  document.getElementById("offline-till").addEventListener("click", () => {
    window.location.replace("/sign-in/offline");
  });
  window.addEventListener("online", start);
  start();
});
