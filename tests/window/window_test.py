#!/usr/bin/env python3
"""The real window under Xvfb: the program built with the automation harness,
a loopback stand-in for the hosted app on localhost:3000, and the driver script
that plays the pages. Usage:
window_test.py <quillon> <output-folder> <navigation-guard-module> <stray-module>"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs

HERE = Path(__file__).resolve().parent
SESSION_BUS = HERE.parent / "fixtures" / "session-bus" / "session.conf"
PROGRAM = sys.argv[1]
OUTPUT = Path(sys.argv[2])
GUARD_MODULE = Path(sys.argv[3])
STRAY_MODULE = Path(sys.argv[4])
GUARD_FAILURE = "Quillon could not start: the web view's navigation guard did not load"
STORE_FAILURE = ("Failed to setup app: error encountered during setup hook: "
                 "This PC couldn't read or save the till's offline data.")
# The last guard on every wait: long enough for a loaded two-core machine.
DEADLINE = 120
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


class Stand_in:
    """The hosted app's stand-in and the driver's report sink."""

    def __init__(self, navigation_log):
        self.navigation_log = navigation_log
        self.stage = "local"
        self.results = {}
        self.started = time.monotonic()
        self.arrived = {}  # seconds from the start to each report, for a failure's message
        self.changed = threading.Condition()
        self.on_result = lambda name: None
        self.requests = []  # (Host, method, path) of every request that arrived

    def set_stage(self, stage):
        with self.changed:
            self.stage = stage
            self.changed.notify_all()

    def wait(self, predicate, timeout=DEADLINE):
        with self.changed:
            return self.changed.wait_for(predicate, timeout)

    def verdict(self, url):
        """The window's verdict on a navigation to `url`, once it has one."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            if self.navigation_log.exists():
                for line in self.navigation_log.read_text().splitlines():
                    verdict, _, target = line.partition(" ")
                    if target == url:
                        return verdict
            time.sleep(0.02)
        return "undecided"


class Quiet_server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A navigation stops the page's own loads: their connections drop.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def make_handler(state):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, content_type="text/plain"):
            data = body.encode() if isinstance(body, str) else body
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            state.requests.append((self.headers.get("Host"), "GET", self.path))
            path, _, query = self.path.partition("?")
            if path == "/__test/stage":
                return self.answer(200, state.stage)
            if path == "/__test/decided":
                return self.answer(200, state.verdict(parse_qs(query).get("url", [""])[0]))
            reported = re.fullmatch(r"/__test/reported/(\w+)", path)
            if reported:
                seen = state.wait(lambda: reported.group(1) in state.results)
                return self.answer(200 if seen else 504, "ok" if seen else "not reported")
            if path == "/manifest.webmanifest":
                # The launcher moves on only once the local page has reported.
                state.wait(lambda: state.stage not in ("local", "return", "crash", "guard"))
                return self.answer(200, "{}", "application/manifest+json")
            if path == "/redirect":
                self.send_response(302)
                self.send_header("Location", parse_qs(query).get("to", [""])[0])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if path == "/download":
                self.send_response(200)
                self.send_header("Content-Type", "text/csv")
                self.send_header("Content-Disposition", 'attachment; filename="till-export.csv"')
                self.send_header("Content-Length", "8")
                self.end_headers()
                self.wfile.write(b"sale,1\r\n")
                return
            page = {"/": "index.html", "/index.html": "index.html", "/frame.html": "frame.html",
                    "/away.html": "away.html"}.get(path)
            if page:
                return self.answer(200, (HERE / "pages" / page).read_bytes(), "text/html")
            return self.answer(404, "not here")

        def do_POST(self):
            state.requests.append((self.headers.get("Host"), "POST", self.path))
            match = re.fullmatch(r"/__test/result/(\w+)", self.path)
            if not match:
                return self.answer(404, "not here")
            length = int(self.headers.get("Content-Length", "0"))
            body = json.loads(self.rfile.read(length) or b"null")
            name = match.group(1)
            with state.changed:
                state.results[name] = body
                state.arrived[name] = round(time.monotonic() - state.started, 1)
                state.changed.notify_all()
            state.on_result(name)
            return self.answer(200, "ok")

    return Handler


def start_xvfb():
    # The server picks a free display and writes its number: no race with
    # another suite looking for one at the same time.
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write,))
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise SystemExit("no free X display")
    return xvfb, f":{number}"


def start_dbus(env):
    out = subprocess.run(["dbus-daemon", f"--config-file={SESSION_BUS}", "--fork", "--print-address=1", "--print-pid=1"],
                         capture_output=True, text=True, env=env, check=True).stdout.split()
    return out[0], int(out[1])


def web_processes(root):
    """The web view's processes under the program (the sandbox sits between)."""
    children = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            todo.append(child)
            try:
                if Path(f"/proc/{child}/comm").read_text().strip().startswith("WebKitWebProces"):
                    found.append(child)
            except OSError:
                pass
    return found


def mapped_files(pids):
    """The files mapped into these processes."""
    files = set()
    for pid in pids:
        try:
            for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
                fields = line.split(maxsplit=5)
                if len(fields) == 6:
                    files.add(fields[5])
        except OSError:
            pass
    return files


def installed_copy(temp, name, guard_bytes, extra=()):
    """The program copied into a folder of its own, as an installation lays it
    out: its web-process modules in webkit-extensions beside it."""
    folder = temp / name
    (folder / "webkit-extensions").mkdir(parents=True)
    shutil.copy2(PROGRAM, folder / "quillon")
    (folder / "webkit-extensions" / GUARD_MODULE.name).write_bytes(guard_bytes)
    for module in extra:
        shutil.copy2(module, folder / "webkit-extensions" / module.name)
    return folder / "quillon"


def guard_cases(env, state, temp):
    """The navigation guard: only the program's own module goes into the web
    processes, and without it nothing starts and no request leaves."""
    runtime = temp / "runtime"
    left = lambda: set(runtime.glob("quillon-*")) - before
    before = set(runtime.glob("quillon-*"))

    # A stray module beside the guard stays out of every web process.
    program = installed_copy(temp, "with-stray", GUARD_MODULE.read_bytes(), [STRAY_MODULE])
    state.set_stage("guard")
    run = subprocess.Popen([str(program)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        reported = state.wait(lambda: "guarded" in state.results or run.poll() is not None)
        check(reported and run.poll() is None, f"the launcher with a stray module beside the guard (status {run.poll()})")
        loaded = {Path(f).name for f in mapped_files(web_processes(run.pid))}
        check(GUARD_MODULE.name in loaded and STRAY_MODULE.name not in loaded,
              f"only the program's own module is loaded: {sorted(n for n in loaded if n.startswith('libquillon'))}")
        run.send_signal(signal.SIGUSR2)
        check(run.wait(DEADLINE) == 0, "the window with a stray module closes with 0")
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
    check(not left(), f"the guard's folder is gone: {left()}")

    # A guard that does not load: start-up stops before any page asks for anything.
    program = installed_copy(temp, "broken-guard", b"not a module")
    state.set_stage("broken")
    state.requests.clear()
    run = subprocess.Popen([str(program)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    # It stops, or something it sent arrives.
    deadline = time.monotonic() + DEADLINE
    while run.poll() is None and not state.requests and time.monotonic() < deadline:
        time.sleep(0.05)
    if run.poll() is None:
        run.kill()
    err = run.communicate()[1]
    check(run.returncode == 101, f"a guard that does not load exits 101 (got {run.returncode})")
    check(GUARD_FAILURE + "\n" in err, f"a guard that does not load is reported: {err[-500:]!r}")
    check(not state.requests, f"no request left without the guard: {state.requests}")
    check(not left(), f"the guard's folder is gone after the failure: {left()}")


def quillon_windows(display):
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"],
                          capture_output=True, text=True).stdout
    return [line for line in tree.splitlines() if '"Quillon"' in line]


def main():
    OUTPUT.mkdir(parents=True, exist_ok=True)
    temp = Path(tempfile.mkdtemp(prefix="qln-window-"))
    xvfb, display = start_xvfb()
    env = dict(os.environ)
    for name in ("data", "config", "cache", "runtime", "home"):
        (temp / name).mkdir(mode=0o700)
    env.update({
        "DISPLAY": display, "HOME": str(temp / "home"),
        "XDG_DATA_HOME": str(temp / "data"), "XDG_CONFIG_HOME": str(temp / "config"),
        "XDG_CACHE_HOME": str(temp / "cache"), "XDG_RUNTIME_DIR": str(temp / "runtime"),
        # No accessibility bus: neither GTK nor the web view's processes look for one.
        "NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "WEBKIT_A11Y_BUS_ADDRESS": "", "LIBGL_ALWAYS_SOFTWARE": "1",
        "QLN_TEST_DRIVER": str(HERE / "driver.js"), "QLN_TEST_OPENER_LOG": str(temp / "opened.txt"),
        "QLN_TEST_NAVIGATION_LOG": str(temp / "navigation.txt"),
    })
    env.pop("WAYLAND_DISPLAY", None)
    address, dbus_pid = start_dbus(env)
    env["DBUS_SESSION_BUS_ADDRESS"] = address

    state = Stand_in(temp / "navigation.txt")
    server = Quiet_server(("127.0.0.1", 3000), make_handler(state))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Another local process answering as quillon.localhost, which the web view
    # maps to loopback: it serves the same pages, so the driver reports from there.
    lookalikes = []
    # External origins, which must never see a request from the window's own frame.
    for address, port in (("127.0.0.1", 80), ("127.0.0.1", 8080), ("127.0.0.2", 3000), ("127.0.0.3", 3000)):
        lookalike = Quiet_server((address, port), make_handler(state))
        lookalike.daemon_threads = True
        threading.Thread(target=lookalike.serve_forever, daemon=True).start()
        lookalikes.append(lookalike)

    # The driver reports the launcher and the hosted page once they have painted.
    def on_result(name):
        if name == "local":
            subprocess.run(["import", "-display", display, "-window", "root",
                            str(OUTPUT / "window-launcher.png")], check=False)
            state.set_stage("hosted")
        elif name == "hosted":
            subprocess.run(["import", "-display", display, "-window", "root",
                            str(OUTPUT / "window-hosted.png")], check=False)
            state.set_stage("blank")
        elif name == "blank":
            state.set_stage("return")
        elif name == "return":
            state.set_stage("crash")
        elif name == "recovered":
            state.set_stage("done")
    state.on_result = on_result

    # A printer saved where earlier versions kept printer.json.
    earlier_printer = {"connection": "network", "host": "192.168.1.50", "port": 9100,
                       "paperWidth": "80", "cashDrawer": True}
    (temp / "config" / "com.quillon.desktop").mkdir(parents=True)
    (temp / "config" / "com.quillon.desktop" / "printer.json").write_text(json.dumps(earlier_printer, indent=2))

    program = None
    try:
        # 1. The window, its pages and the bridge.
        program = subprocess.Popen([PROGRAM], env=env, stdout=open(temp / "out.txt", "w"),
                                   stderr=open(temp / "err.txt", "w"))
        # Each stage has its own deadline; the hosted one's call burst alone can
        # take minutes on a loaded two-core machine.
        stages = {"local": DEADLINE, "hosted": 3 * DEADLINE, "blank": DEADLINE,
                  "iframe": DEADLINE, "return": DEADLINE}
        late = [name for name, deadline in stages.items()
                if not state.wait(lambda name=name: name in state.results or program.poll() is not None,
                                  deadline)]
        check(not late and program.poll() is None,
              f"the program reported every stage and kept running (status {program.poll()}; "
              f"late: {late}; reports at {state.arrived} s)")
        windows = quillon_windows(display)
        check(len(windows) == 1, f"one window titled Quillon: {windows}")
        if windows:
            size = re.search(r"(\d+)x(\d+)\+", windows[0])
            check(size and int(size.group(1)) >= 1280 and int(size.group(2)) >= 800,
                  f"window is at least 1280x800: {windows[0]}")
        icon = subprocess.run(["xprop", "-display", display, "-name", "Quillon", "_NET_WM_ICON"],
                              capture_output=True, text=True).stdout
        check(re.search(r"_NET_WM_ICON\(CARDINAL\) = \s*Icon \(32 x 32\)", icon) is not None,
              f"the window carries the 32x32 icon: {icon[:80]!r}")
        # 1b. A web process that dies takes the page with it: the window shows it again.
        check(state.wait(lambda: state.stage == "crash" or program.poll() is not None), "reached the crash stage")
        killed = web_processes(program.pid)
        check(killed, "found the web view's process")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        recovered = state.wait(lambda: "recovered" in state.results or program.poll() is not None)
        check(recovered and state.results.get("recovered") == {
            "url": "quillon://localhost/index.html", "kept": {"ok": True, "value": {"n": 1}}},
            f"the launcher again after its web process died: {state.results.get('recovered')} "
            f"(reports at {state.arrived} s)")
        check(program.poll() is None, "the program outlives its web process")
        results = state.results
        print(json.dumps(results, indent=1), flush=True)
        verify(results, (temp / "opened.txt").read_text().splitlines()
               if (temp / "opened.txt").exists() else [])
        external = [r for r in state.requests if r[0] in ("127.0.0.2:3000", "127.0.0.3:3000")
                    or r[2].startswith("/away.html")]
        check(not external, f"no request reached an external origin: {external}")

        # 2. Closing the window ends the process with 0.
        if program.poll() is None:
            program.send_signal(signal.SIGUSR2)
        try:
            status = program.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            status = "still running"
            # A hung window must not outlive the suite.
            program.kill()
            program.wait()
        check(status == 0, f"closing the window exits 0 (got {status})")
        err = (temp / "err.txt").read_text()
        folder = "com.quillon.desktop"
        kept = [p for p in (temp / "data" / folder / "webview").rglob("*") if "localstorage" in p.name.lower()]
        in_cache = [p for p in (temp / "cache").rglob("*") if "localstorage" in p.name.lower()]
        check(kept and not in_cache, f"the pages' storage is under the data folder: {kept} / {in_cache}")
        check((temp / "data" / folder / "printer.json").is_file(), "printer.json beside the store")
        saved = [p for p in temp.rglob("till-export*")]
        check(not saved, f"a download saves nothing: {saved}")
        check((temp / "out.txt").read_text() == "", "nothing on standard output")
        check(err == "", f"nothing on standard error: {err[:500]!r}")

        guard_cases(env, state, temp)

        # 3. A store that cannot be opened: status 101, the report, no window.
        blocked = temp / "blocked"
        blocked.write_text("a file where the data folder should be")
        env_blocked = dict(env, XDG_DATA_HOME=str(blocked))
        program = subprocess.Popen([PROGRAM], env=env_blocked, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        seen = []
        while program.poll() is None:
            seen += quillon_windows(display)
            time.sleep(0.05)
        out, err = program.communicate()
        check(program.returncode == 101, f"unopenable store exits 101 (got {program.returncode})")
        check(err == STORE_FAILURE + "\n", f"unopenable store report: {err!r}")
        check(out == "", "unopenable store: nothing on standard output")
        check(not seen and not quillon_windows(display), "unopenable store shows no window")

        # 4. No display to open: the shell cannot be built.
        env_headless = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        headless = subprocess.run([PROGRAM], env=env_headless, capture_output=True, text=True, timeout=DEADLINE)
        check(headless.returncode == 101, f"no display exits 101 (got {headless.returncode})")
        check(headless.stderr == "Quillon could not start: the display could not be opened\n",
              f"no display report: {headless.stderr!r}")
    finally:
        if program and program.poll() is None:
            program.kill()
        server.shutdown()
        for lookalike in lookalikes:
            lookalike.shutdown()
        os.kill(dbus_pid, signal.SIGTERM)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(temp, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s)")
        sys.exit(1)
    print("window suite passed")


def refused(result, command):
    return result == {"ok": False, "error": f"command {command} not allowed for this page"}


def verify(results, opened):
    local = results.get("local", {})
    check(local.get("url") == "quillon://localhost/index.html", f"opens on the launcher: {local.get('url')}")
    check(local.get("marker") is True, "local page sees isQuillonDesktop")
    check(local.get("hosted_url") == {"ok": True, "value": "http://localhost:3000"},
          f"hosted_url from a local page: {local.get('hosted_url')}")
    check(local.get("store_set") == {"ok": True, "value": None}, f"store_set: {local.get('store_set')}")
    check(local.get("store_get") == {"ok": True, "value": {"n": 1}}, f"store_get: {local.get('store_get')}")
    check(local.get("bad_part") == {"ok": False, "error": {
        "code": "invalid_store", "message": 'There is no offline store called "Queue".'}},
        f"store error reaches the page as an object: {local.get('bad_part')}")
    unknown = local.get("unknown", {})
    check(unknown.get("ok") is False and isinstance(unknown.get("error"), str),
          f"an unknown command is refused with a text: {unknown}")
    for name in ["unreadable", "too_deep"]:
        check(local.get(name) == {"ok": False, "error": "the call could not be read"},
              f"a call the shell cannot read is refused with a text ({name}): {local.get(name)}")
    check(local.get("printer") == {"ok": True, "value": {
        "connection": "network", "host": "192.168.1.50", "port": 9100, "paperWidth": "80", "cashDrawer": True}},
        f"the printer saved by an earlier version is kept: {local.get('printer')}")

    hosted = results.get("hosted", {})
    calls = hosted.get("calls", {})
    check(hosted.get("url") == "http://localhost:3000/", f"hosted page: {hosted.get('url')}")
    check(hosted.get("marker") is True, "hosted page sees isQuillonDesktop")
    eleven = ["store_set", "store_get", "store_set_many", "store_keys", "store_all", "store_delete",
              "list_printers", "printer_settings", "save_printer_settings", "print_receipt",
              "open_cash_drawer"]
    for command in eleven:
        check(command in calls and not refused(calls[command], command),
              f"hosted page may call {command}: {calls.get(command)}")
    for command in ["hosted_url", "check_update", "install_update", "plugin:opener|open_url"]:
        check(refused(calls.get(command), command), f"hosted page is refused {command}: {calls.get(command)}")
    check(calls.get("store_get") == {"ok": True, "value": "from-hosted"}, "hosted store round trip")
    check(calls.get("store_keys") == {"ok": True, "value": ["a", "b", "h"]}, f"store_keys: {calls.get('store_keys')}")
    check(hosted.get("shared") == {"ok": True, "value": {"n": 1}}, "one store for local and hosted pages")
    check(hosted.get("burst") == {"calls": 2000, "right": 2000},
          f"thousands of calls in a row are all answered: {hosted.get('burst')}")

    check(hosted.get("notification") == "denied",
          f"a permission is refused without a prompt: {hosted.get('notification')}")

    frame = results.get("iframe", {})
    check(frame == {"api": "undefined", "marker": "undefined", "handler": False,
                    "parent_api": "blocked", "parent_event": "blocked", "own_event_answered": False},
          f"a cross-origin frame has no way in: {frame}")

    navigation = hosted.get("navigation", {})
    for target, stayed in navigation.items():
        check(stayed is True, f"window stays on its page for {target}")
    check(len(navigation) == 19, f"every navigation target was tried: {list(navigation)}")
    check("lookalike" not in results, f"a look-alike of the local origin got nothing: {results.get('lookalike')}")
    # Each address once, never a sub-frame's; the order is not the behaviour.
    # A redirect's hand-over is not judged here.
    expected_opened = ["http://127.0.0.1:3000/away.html", "http://127.0.0.2:3000/",
                       "http://127.0.0.2:3000/formpost",
                       "http://127.0.0.3:3000/redirect?to=http://127.0.0.2:3000/after", "http://localhost:3001/",
                       "http://quillon.localhost:8080/lookalike", "https://localhost:3002/",
                       "mailto:care@example.com", "tel:+2348000000000"]
    check(sorted(o for o in opened if o != "http://quillon.localhost/lookalike") == expected_opened,
          f"handed to the system: {opened}")

    back = results.get("return", {})
    check(back == {"url": "quillon://localhost/index.html",
                   "hosted_url": {"ok": True, "value": "http://localhost:3000"},
                   "kept": {"ok": True, "value": {"n": 1}}},
          f"back on the launcher, local grants again, refused writes left no trace: {back}")

    blank = results.get("blank", {})
    if blank.get("api") == "object":
        calls = blank.get("calls", {})
        check(len(calls) == 14, f"about:blank tried the fourteen: {list(calls)}")
        for command, answer in calls.items():
            check(refused(answer, command), f"about:blank is refused {command}: {answer}")
    else:
        check(blank.get("api") == "undefined", f"about:blank report: {blank}")


def in_own_network():
    """Runs the suite in a network namespace of its own, so the stand-in's
    port 3000 cannot meet anything else on this machine's loopback."""
    if os.environ.get("QLN_WINDOW_NETNS") == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return False
    probe = subprocess.run(["unshare", "--net", "true"], capture_output=True)
    if probe.returncode != 0:
        return False
    env = dict(os.environ, QLN_WINDOW_NETNS="1")
    sys.exit(subprocess.run(["unshare", "--net", sys.executable, __file__] + sys.argv[1:],
                            env=env).returncode)


if __name__ == "__main__":
    in_own_network()
    main()
