// Runs in the top frame of the window after every page load (automation
// builds only). It plays the part of the pages: calls commands through the
// page API and tries navigations, and reports to the test server.
(async () => {
  if (window.__qlnDriven) return;
  window.__qlnDriven = true;
  const server = "http://localhost:3000/__test";
  const post = (name, data) =>
    fetch(`${server}/result/${name}`, { method: "POST", body: JSON.stringify(data) });
  // Two frames: what the page shows has been painted.
  const painted = () =>
    new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  // The server answers once the window has decided on `target`: its verdict.
  // A navigation under way stops the page's own loads, so ask again then.
  const decided = async (target) => {
    const deadline = Date.now() + 120000;
    while (Date.now() < deadline) {
      try {
        return await (await fetch(`${server}/decided?url=${encodeURIComponent(target)}`)).text();
      } catch {}
    }
    return "undecided";
  };
  const call = async (command, args) => {
    try {
      return { ok: true, value: await window.quillonShell.invoke(command, args) };
    } catch (error) {
      return { ok: false, error };
    }
  };
  // Calls in eight streams, each writing a ~2 KB value once and reading it
  // back over and over: the UI process's script engine collects garbage every
  // few hundred such calls, so the window must keep answering through several
  // collections. Reads, not writes, so a busy disk does not set the pace.
  const burst = async (calls) => {
    const value = "x".repeat(2048);
    let sent = 0;
    let right = 0;
    const stream = async (key) => {
      const text = value + key;
      sent += 1;
      if ((await call("store_set", { part: "local", key, value: text })).ok) right += 1;
      while (sent < calls) {
        sent += 1;
        const read = await call("store_get", { part: "local", key });
        if (read.ok && read.value === text) right += 1;
      }
    };
    await Promise.all([...Array(8).keys()].map((n) => stream(`burst-${n}`)));
    return { calls: sent, right };
  };
  const stage = await (await fetch(`${server}/stage`)).text();

  if (stage === "local" && location.protocol === "quillon:") {
    const result = { url: location.href, marker: window.isQuillonDesktop };
    result.hosted_url = await call("hosted_url", {});
    result.store_set = await call("store_set", { part: "local", key: "window-test", value: { n: 1 } });
    result.store_get = await call("store_get", { part: "local", key: "window-test" });
    result.bad_part = await call("store_get", { part: "Queue", key: "k" });
    result.unknown = await call("store_gets", {});
    result.unreadable = await call("store_get", { part: "\ud800", key: "k" });
    let deep = [];
    for (let level = 0; level < 200; level += 1) deep = [deep];
    result.too_deep = await call("store_set", { part: "local", key: "deep", value: deep });
    result.printer = await call("printer_settings", {});
    // The pages' own storage, which must outlive a cache clean-up.
    localStorage.setItem("window-test", "kept");
    await painted();
    await post("local", result);
    // The stand-in holds the launcher's check until this report; on a loaded
    // machine the launcher may give up first and show the offline panel.
    // Then try again, as the user would, so the window goes on to the hosted app.
    const offline = document.getElementById("offline");
    const retry = () => {
      if (!offline.hidden) document.getElementById("retry").click();
    };
    new MutationObserver(retry).observe(offline, { attributes: true, attributeFilter: ["hidden"] });
    retry();
    // The launcher gives up on the hosted app after eight seconds, which a
    // loaded machine can spend on this stage alone; the PC coming online
    // makes it look again, now that the stand-in answers.
    window.dispatchEvent(new Event("online"));
    return;
  }

  if (stage === "guard" && location.protocol === "quillon:") {
    await post("guarded", { url: location.href });
    return;
  }

  if (stage === "hosted" && location.origin === "http://localhost:3000") {
    const result = { url: location.href, marker: window.isQuillonDesktop, calls: {} };
    const calls = [
      ["store_set", { part: "cache", key: "h", value: "from-hosted" }],
      ["store_get", { part: "cache", key: "h" }],
      ["store_set_many", { part: "cache", entries: [["a", 1], ["b", 2]] }],
      ["store_keys", { part: "cache" }],
      ["store_all", { part: "cache" }],
      ["store_delete", { part: "cache", key: "a" }],
      ["list_printers", {}],
      ["printer_settings", {}],
      ["save_printer_settings", { settings: 5 }],
      ["print_receipt", {}],
      ["open_cash_drawer", { settings: 5 }],
      ["hosted_url", {}],
      ["check_update", {}],
      ["install_update", {}],
      ["plugin:opener|open_url", { url: "https://example.com/" }],
    ];
    for (const [command, args] of calls) result.calls[command] = await call(command, args);
    result.shared = await call("store_get", { part: "local", key: "window-test" });
    result.burst = await burst(2000);

    // A frame of another origin (an opaque one: sandboxed, of its parent's
    // writing, since no other origin may load in a frame) reports for itself.
    const frame = document.createElement("iframe");
    frame.sandbox = "allow-scripts";
    frame.srcdoc = await (await fetch("/frame.html")).text();
    document.body.appendChild(frame);
    await fetch(`${server}/reported/iframe`);

    // The page asks for a permission: refused, and nobody is asked.
    result.notification =
      typeof Notification === "undefined" ? "no api" : await Notification.requestPermission();
    // A download starts nowhere: the test looks for its file afterwards.
    const download = document.createElement("a");
    download.href = "/download";
    download.download = "till-export.csv";
    document.body.appendChild(download);
    download.click();

    // Sub-frames never hand mail or telephone addresses to the system.
    for (const src of ["mailto:frame@example.com", "tel:+2348000000001"]) {
      const quiet = document.createElement("iframe");
      quiet.src = src;
      document.body.appendChild(quiet);
    }

    // Navigations the policy keeps out of the window. A new window would be
    // asked for before the navigations below, so their verdicts come after it.
    const here = location.href;
    result.navigation = {};
    const link = document.createElement("a");
    link.href = "https://example.com/blank";
    link.target = "_blank";
    document.body.appendChild(link);
    link.click();
    const targets = [
      "http://127.0.0.1:3000/away.html",
      "https://localhost:3002/",
      "http://localhost:3001/",
      "http://127.0.0.2:3000/",
      "mailto:care@example.com",
      "tel:+2348000000000",
      "ftp://localhost/file",
      "data:text/html,hi",
      "file:///etc/hostname",
      "about:blank#x",
      "about:config",
    ];
    // Web, mail and telephone addresses are decided once the main frame asks
    // for them. Other schemes are decided at once or blocked by the web view
    // before the window is asked; a navigation the window refuses silently
    // comes after each: its verdict comes after the target's.
    let barriers = 0;
    for (const target of targets) {
      location.href = target;
      let verdict;
      if (/^(https?|mailto|tel):/.test(target)) {
        verdict = await decided(target);
      } else {
        await new Promise((resolve) => setTimeout(resolve, 0)); // the navigation starts
        const barrier = `ftp://localhost/barrier-${++barriers}`;
        location.href = barrier;
        verdict = (await decided(barrier)) === "refused" ? "refused" : "barrier passed";
      }
      result.navigation[target] =
        verdict === "refused" && location.href === here && window.__qlnDriven === true;
    }
    result.navigation["_blank link"] = location.href === here;

    // Decided before any request leaves: an external form's post, and a link
    // through an external redirector, whose own address goes to the system.
    const form = document.createElement("form");
    form.method = "post";
    form.action = "http://127.0.0.2:3000/formpost";
    const field = document.createElement("input");
    field.name = "secret";
    field.value = "card-number";
    form.appendChild(field);
    document.body.appendChild(form);
    const through = document.createElement("a");
    through.href = "http://127.0.0.3:3000/redirect?to=http://127.0.0.2:3000/after";
    document.body.appendChild(through);
    for (const [name, start, target] of [
      ["form post", () => form.submit(), form.action],
      ["redirector link", () => through.click(), through.href],
    ]) {
      start();
      const verdict = await decided(target);
      result.navigation[name] =
        verdict === "refused" && location.href === here && window.__qlnDriven === true;
    }

    // A sub-frame shows only what the window may: another origin's document
    // is refused, straight or through a redirect of the hosted app, and
    // nothing is handed to the system; one of the hosted app's goes ahead.
    const framed = (src) => {
      const inner = document.createElement("iframe");
      inner.src = src;
      document.body.appendChild(inner);
    };
    for (const [name, src, target, expected] of [
      ["other origin's frame", "http://127.0.0.1:3000/frame.html", "http://127.0.0.1:3000/frame.html",
       "refused"],
      ["redirected frame", "/redirect?to=http://127.0.0.1:8080/framed",
       "http://127.0.0.1:8080/framed", "refused"],
      ["hosted frame", "/index.html?framed", "http://localhost:3000/index.html?framed", "allowed"],
    ]) {
      framed(src);
      result.navigation[name] = (await decided(target)) === expected && location.href === here;
    }

    // Look-alikes of the local origin: a redirect from the hosted app, and a
    // frame of another origin moving the window.
    for (const [name, start, target] of [
      ["redirect", () => { location.href = "/redirect?to=http://quillon.localhost/lookalike"; },
       "http://quillon.localhost/lookalike"],
      ["top.location", () => {
        const jump = document.createElement("iframe");
        jump.sandbox = "allow-scripts allow-top-navigation";
        jump.srcdoc = '<script>top.location = "http://quillon.localhost:8080/lookalike";</' + "script>";
        document.body.appendChild(jump);
      }, "http://quillon.localhost:8080/lookalike"],
    ]) {
      start();
      const verdict = await decided(target);
      result.navigation[name] =
        verdict === "refused" && location.href === here && window.__qlnDriven === true;
    }
    await painted();
    await post("hosted", result);
    location.href = "about:blank";
    return;
  }

  if (stage === "blank" && location.href === "about:blank") {
    const result = { url: location.href, api: typeof window.quillonShell };
    if (window.quillonShell) {
      result.calls = {};
      for (const command of ["store_get", "store_set", "store_set_many", "store_delete",
          "store_all", "store_keys", "hosted_url", "printer_settings", "save_printer_settings",
          "list_printers", "print_receipt", "open_cash_drawer", "check_update", "install_update"]) {
        result.calls[command] = await call(command, { part: "local", key: "window-test", value: 0 });
      }
    }
    await post("blank", result);
    // The offline pages' way home: back to the launcher.
    location.href = "quillon://localhost/index.html";
    return;
  }

  if (location.hostname === "quillon.localhost") {
    // Another local process's page: what it could reach.
    await post("lookalike", {
      url: location.href,
      marker: window.isQuillonDesktop,
      api: typeof window.quillonShell,
      store_set: window.quillonShell &&
        (await call("store_set", { part: "local", key: "window-test", value: "taken" })),
      install_update: window.quillonShell && (await call("install_update", {})),
    });
    return;
  }

  if (stage === "crash" && location.protocol === "quillon:") {
    // The page again after its web process was killed.
    await painted();
    await post("recovered", { url: location.href, kept: await call("store_get", { part: "local", key: "window-test" }) });
    return;
  }

  if (stage === "return" && location.protocol === "quillon:") {
    await post("return", {
      url: location.href,
      hosted_url: await call("hosted_url", {}),
      kept: await call("store_get", { part: "local", key: "window-test" }),
    });
  }
})();
