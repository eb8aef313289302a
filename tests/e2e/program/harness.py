"""Helpers for end-to-end tests of the real program.

Each test runs in its own loopback-only network namespace with its own display and
folders (tests/tools/with-display sets those up); this module adds what the tests share:
a loopback web server that records requests, a fake default handler for links, and a
way to start the program and wait for what it writes.
"""

import http.server
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import tempfile
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from program_support import descendants, own_folders  # noqa: E402,F401  (names of this module)

PROGRAM = os.environ.get("KELVORIN_PROGRAM", "kelvorin-desktop")
APP_ID = os.environ.get("KELVORIN_APP_ID", "example.kelvorin.desktop")
DEADLINE = float(os.environ.get("KELVORIN_E2E_DEADLINE", "30"))


def wait_for(condition, what, deadline=DEADLINE, interval=0.05):
    """Polls `condition` until it returns something true; fails after `deadline` s."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class RecordingServer:
    """An HTTP server on 127.0.0.1 (or `host`) that answers every GET and POST from `pages`
    (path -> HTML), with a 302 to `redirects` (path -> location; one that ends in "?" gets
    the request's query), with a 401 asking for a
    password for `sign_ins` (paths), with `responses` (path -> (headers, body bytes)) as
    they are, or with a small default page, and records each
    request's path. `gates` (path -> function of the query text) are called before the
    answer and may wait; what they return (text) is the answer's body. `statuses` (path ->
    HTTP status) answers a page of `pages` with another status than 200."""

    def __init__(self, pages=None, port=0, listener=None, redirects=None, host="127.0.0.1",
                 sign_ins=(), gates=None, responses=None, statuses=None):
        """`listener`: a bound, listening socket to serve on (e.g. one that was silent
        until now) instead of a new one on `port`."""
        self.pages = dict(pages or {})
        self.redirects = dict(redirects or {})
        self.sign_ins = set(sign_ins)
        self.gates = dict(gates or {})
        self.responses = dict(responses or {})
        self.statuses = dict(statuses or {})
        self.requests = []
        self._lock = threading.Lock()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                self.do_GET()

            def do_GET(self):
                with outer._lock:
                    outer.requests.append(self.path)
                path, _, query = self.path.partition("?")
                if path in outer.gates:
                    try:
                        body = outer.gates[path](query)
                    except Exception:  # a gate that gave up: the page sees a failure
                        body = None
                    try:
                        self.answer(body) if body is not None else self.send_error(500)
                    except (BrokenPipeError, ConnectionResetError):
                        pass  # the page stopped waiting (a navigation stops its requests)
                    return
                if path in outer.sign_ins:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="elsewhere"')
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if path in outer.responses:
                    headers, data = outer.responses[path]
                    self.send_response(200)
                    for name, value in headers.items():
                        self.send_header(name, value)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                    return
                location = outer.redirects.get(path)
                if location is not None and location.endswith("?"):
                    location += query  # a location ending in "?" takes the request's query
                if location is not None:
                    self.send_response(302)
                    self.send_header("Location", location)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = outer.pages.get(self.path.split("?")[0])
                if body is None:
                    body = "<!doctype html><title>app</title><p>web application</p>"
                self.answer(body, outer.statuses.get(self.path.split("?")[0], 200))

            def answer(self, body, status=200):
                data = body.encode()
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        if listener is None:
            self._server = http.server.ThreadingHTTPServer((host, port), Handler)
        else:
            self._server = http.server.ThreadingHTTPServer(
                listener.getsockname(), Handler, bind_and_activate=False)
            self._server.socket.close()
            listener.listen(16)
            self._server.socket = listener
        self.port = self._server.server_address[1]
        self.url = f"http://{self._server.server_address[0]}:{self.port}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def requested(self, path):
        """How many requests had exactly this path (query included)."""
        with self._lock:
            return self.requests.count(path)

    def seen(self, prefix):
        with self._lock:
            return [r for r in self.requests if r.startswith(prefix)]

    def close(self):
        self._server.shutdown()
        self._server.server_close()


def web_processes(pid):
    """The web content processes that the program `pid` started (inside their sandbox)."""
    found = []
    for child in descendants(pid):
        try:
            if pathlib.Path(f"/proc/{child}/comm").read_text().startswith("WebKitWebProces"):
                found.append(child)
        except OSError:
            pass
    return found


def free_port(host="127.0.0.1"):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def click_the_page(server, over="/over", app_id=APP_ID):
    """One primary-button click in the middle of the program's window, as the user makes
    it (X11: XTest; Wayland: a virtual pointer). The page must fetch `over` when it sees
    the pointer move: the press comes only once it does."""
    if os.environ.get("WAYLAND_DISPLAY"):
        import wayland
        rect = wait_for(lambda: wayland.window(app_id), "the program's window")["rect"]
        x, y = rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2
        pointer = wayland.pointer()
        wiggle = iter(range(1 << 30))
        wait_for(lambda: pointer.move_to(x + next(wiggle) % 2, y) or server.seen(over),
                 "the page to see the pointer")
        pointer.press()
        pointer.release()
        return
    # Debian's python3 carries python3-xlib; the one running the tests need not.
    screen = subprocess.run(["xdpyinfo"], capture_output=True, text=True).stdout
    width, height = map(int, screen.split("dimensions:", 1)[1].split()[0].split("x"))
    # GTK centres the window on the screen.
    x, y = width // 2, height // 2
    wiggle = iter(range(1 << 30))
    wait_for(lambda: _x_pointer("move", x + next(wiggle) % 2, y) or server.seen(over),
             "the page to see the pointer")
    _x_pointer("click", x, y)


_X_POINTER = """
import sys
from Xlib import X, display
from Xlib.ext import xtest
shown = display.Display()
action, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
xtest.fake_input(shown, X.MotionNotify, x=x, y=y)
if action == "click":
    xtest.fake_input(shown, X.ButtonPress, 1)
    xtest.fake_input(shown, X.ButtonRelease, 1)
shown.sync()
"""


def _x_pointer(action, x, y):
    subprocess.run(["/usr/bin/python3", "-c", _X_POINTER, action, str(x), str(y)], check=True)


def silent_listener():
    """A listening socket whose backlog is full, so further connects get no answer."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    fillers = []
    for _ in range(4):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect(listener.getsockname())
        except BlockingIOError:
            pass
        fillers.append(s)
    return listener, fillers


def connecting_ports(port):
    """Local ports of this namespace's TCP sockets still waiting for 127.0.0.1:`port` to
    answer their connection request (SYN_SENT)."""
    ports = set()
    with open("/proc/net/tcp") as table:
        for row in table.read().splitlines()[1:]:
            fields = row.split()
            local, remote, state = fields[1], fields[2], fields[3]
            if state == "02" and remote == f"0100007F:{port:04X}":
                ports.add(int(local.split(":")[1], 16))
    return ports


def x_window_property(pid, name):
    """The value of the X property `name` on the top-level windows of process `pid`, as
    xprop prints it (for example '"text"'), or None while no such window holds it."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        words = line.split()
        if not words or not words[0].startswith("0x"):
            continue
        shown = subprocess.run(["xprop", "-id", words[0], "_NET_WM_PID", name],
                               capture_output=True, text=True).stdout
        values = dict(entry.split(" = ", 1) for entry in shown.splitlines() if " = " in entry)
        if values.get("_NET_WM_PID(CARDINAL)") == str(pid):
            for key, value in values.items():
                if key.startswith(name + "("):
                    return value
    return None


class Desktop:
    """Temporary home folders, a fake default handler for web, mail and telephone links,
    and the program started in them."""

    def __init__(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="kelvorin-e2e-"))
        self.env = own_folders(self.root)
        display = os.environ.get("WAYLAND_DISPLAY")
        if display and not os.path.isabs(display):
            # The compositor's socket, under the name clients look for in their folder.
            os.link(os.path.join(os.environ["XDG_RUNTIME_DIR"], display),
                    os.path.join(self.env["XDG_RUNTIME_DIR"], display))
        self.opened = self.root / "opened.txt"
        self.opened_umasks = self.root / "opened-umask.txt"
        self._install_fake_handler()
        self.processes = []

    def _install_fake_handler(self):
        apps = self.root / "data" / "applications"
        apps.mkdir(parents=True)
        recorder = self.root / "record-open"
        # It also notes the umask it was started with (before the link, so that the umask
        # is there once the link is): what the handler creates is the user's business.
        recorder.write_text(f'#!/bin/sh\numask >> "{self.opened_umasks}"\n'
                            f'printf "%s\\n" "$1" >> "{self.opened}"\n')
        recorder.chmod(0o755)
        (apps / "e2e-recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={recorder} %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;"
            "x-scheme-handler/mailto;x-scheme-handler/tel;\n")
        schemes = ("http", "https", "mailto", "tel")
        (self.root / "config" / "mimeapps.list").write_text(
            "[Default Applications]\n"
            + "".join(f"x-scheme-handler/{s}=e2e-recorder.desktop\n" for s in schemes))

    @property
    def log_path(self):
        return pathlib.Path(self.env["XDG_STATE_HOME"]) / APP_ID / "deep-link.log"

    def log_lines(self):
        try:
            text = self.log_path.read_text(errors="replace")
        except FileNotFoundError:
            return []
        # Drop the "[millis] " stamp: tests look at messages.
        return [line.split("] ", 1)[1] if "] " in line else line
                for line in text.splitlines()]

    def opened_urls(self):
        try:
            return self.opened.read_text().splitlines()
        except FileNotFoundError:
            return []

    def start(self, app_url, *args, extra_env=None, umask=-1):
        """Starts the program; `umask` is the one it starts with (-1: this process's)."""
        env = dict(self.env)
        env["KELVORIN_CLIENT_APP_URL"] = app_url
        env.update(extra_env or {})
        proc = subprocess.Popen([PROGRAM, *args], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, umask=umask)
        self.processes.append(proc)
        return proc

    def screenshot(self, name):
        """A picture of the screen, or None under Wayland, where no client may take one."""
        if os.environ.get("WAYLAND_DISPLAY"):
            return None
        out = pathlib.Path(os.environ.get("KELVORIN_E2E_SHOTS", self.root)) / f"{name}.png"
        subprocess.run(["/usr/bin/import", "-window", "root", str(out)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return out

    def close(self):
        for proc in self.processes:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)
