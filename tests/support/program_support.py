"""What the end-to-end tests of the real program and the whole-program benchmarks share: a
profile of their own (a home and the XDG folders), the processes under a program, and their
memory, and a web application that notes when it was asked for what. tests/e2e/program/harness.py makes these its own names for the tests, and
bench/startup_measure.py for the benchmarks; both find this folder beside their own.
"""
import collections
import http.server
import os
import pathlib
import threading
import time

PROFILE_FOLDERS = (("HOME", "home"), ("XDG_STATE_HOME", "state"), ("XDG_DATA_HOME", "data"),
                   ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                   ("XDG_RUNTIME_DIR", "runtime"))


def own_folders(root):
    """The environment with HOME and the XDG folders made afresh under `root` (0700), so that
    a program started with it shares no settings, data or single-instance socket."""
    env = dict(os.environ)
    for name, sub in PROFILE_FOLDERS:
        path = os.path.join(root, sub)
        os.mkdir(path, 0o700)
        env[name] = path
    return env


def descendants(pid):
    """The process ids below `pid`, read from /proc (the with-display namespace has its own)."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: the fields follow the last ")".
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def process_tree(pid):
    """`pid` itself, then its descendants (parents before their children)."""
    return [pid, *descendants(pid)]


Memory = collections.namedtuple("Memory", "pss rss uss by_name")


def memory_kib(pids):
    """The summed PSS, RSS and USS (private clean + private dirty) of `pids` in KiB, from
    smaps_rollup, and the PSS by process name; processes that are gone count nothing."""
    totals = {"Pss:": 0, "Rss:": 0, "Private_Clean:": 0, "Private_Dirty:": 0}
    by_name = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    key = line.split(maxsplit=1)[0]
                    if key in totals:
                        totals[key] += int(line.split()[1])
                        if key == "Pss:":
                            by_name[name] = by_name.get(name, 0) + int(line.split()[1])
        except OSError:
            continue  # gone, or a kernel thread
    return Memory(totals["Pss:"], totals["Rss:"],
                  totals["Private_Clean:"] + totals["Private_Dirty:"], by_name)


class AppServer:
    """A web application on a loopback port of its own: "/" (`document`), "/app.js"
    (`script`) and "/beacon", which the application asks for (GET or POST) once it shows.
    Notes, with the wall clock in nanoseconds, each accepted connection ("connect") and each
    request of "/" ("document") and "/beacon" ("beacon"); `beacon` is set at the first
    beacon after begin_run."""

    def __init__(self, document, script):
        self.events = []
        self.lock = threading.Lock()
        self.beacon = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def reply(self, status, media_type="text/plain", body=b""):
                self.send_response(status)
                self.send_header("Content-Type", media_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = self.path.split("?")[0]
                if path == "/":
                    outer.note("document")
                    self.reply(200, "text/html; charset=utf-8", document)
                elif path == "/app.js":
                    self.reply(200, "text/javascript", script)
                elif path == "/beacon":
                    outer.note("beacon")
                    self.reply(200)
                    outer.beacon.set()
                else:
                    self.reply(404)

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if self.path.split("?")[0] != "/beacon":
                    self.reply(404)
                    return
                outer.note("beacon")
                self.reply(204)
                outer.beacon.set()

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # a reachability probe's connection closes without a request

            def get_request(self):
                accepted = super().get_request()
                outer.note("connect")
                return accepted

        self.server = Server(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def note(self, what):
        with self.lock:
            self.events.append((what, time.time_ns()))

    def begin_run(self):
        with self.lock:
            self.events = []
        self.beacon.clear()

    def first(self, what):
        """The wall-clock time of the first `what` since begin_run, or None."""
        with self.lock:
            return next((ns for name, ns in self.events if name == what), None)

    @property
    def beacon_ns(self):
        return self.first("beacon")

    def close(self):
        self.server.shutdown()
        self.server.server_close()
