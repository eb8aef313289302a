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
import threading
import time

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
    """An HTTP server on 127.0.0.1 that answers every GET from `pages` (path -> HTML)
    or with a small default page, and records each request's path."""

    def __init__(self, pages=None, port=0):
        self.pages = dict(pages or {})
        self.requests = []
        self._lock = threading.Lock()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with outer._lock:
                    outer.requests.append(self.path)
                body = outer.pages.get(self.path.split("?")[0])
                if body is None:
                    body = "<!doctype html><title>app</title><p>web application</p>"
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def seen(self, prefix):
        with self._lock:
            return [r for r in self.requests if r.startswith(prefix)]

    def close(self):
        self._server.shutdown()
        self._server.server_close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
        self.env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_STATE_HOME", "state"),
                          ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
            path = self.root / sub
            path.mkdir(mode=0o700)
            self.env[name] = str(path)
        self.opened = self.root / "opened.txt"
        self._install_fake_handler()
        self.processes = []

    def _install_fake_handler(self):
        apps = self.root / "data" / "applications"
        apps.mkdir(parents=True)
        recorder = self.root / "record-open"
        recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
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

    def start(self, app_url, *args, extra_env=None):
        env = dict(self.env)
        env["KELVORIN_CLIENT_APP_URL"] = app_url
        env.update(extra_env or {})
        proc = subprocess.Popen([PROGRAM, *args], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.processes.append(proc)
        return proc

    def screenshot(self, name):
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
