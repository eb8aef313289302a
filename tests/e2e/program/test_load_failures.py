"""A load of the web application that ends without a page leads to the offline page, whose
retry brings the application back once its server answers; what the program stops itself,
a frame's failure and a server's own error page change nothing.

Each row serves the web application from 127.0.0.1; a server "goes away" by closing its
listening socket and "comes back" on the same port.
"""

import http.server
import pathlib
import socket
import ssl
import struct
import subprocess
import threading
import unittest

from harness import PROGRAM, Desktop, RecordingServer, free_port, wait_for

OFFLINE = ", showing bundled offline screen"
# The offline page retries every five seconds; a retry's load takes its own time on a
# loaded machine under a sanitizer.
BACK = 60

# The page asks for /alive every 200 ms; once the server is gone it moves on to /next.
MOVING_ON = """<!doctype html><title>app</title><p>web application</p><script>
  setInterval(() => fetch('/alive').catch(() => { location.href = '/next'; }), 200);
</script>"""


def load_failures(desktop):
    return [line for line in desktop.log_lines() if line.startswith("load_failed: ")]


class ResettingListener:
    """Accepts every connection on 127.0.0.1 and resets it at once: a connect succeeds (the
    program's probe), a request never gets an answer."""

    def __init__(self, port=0):
        self.socket = socket.socket()
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", port))
        self.socket.listen(16)
        self.port = self.socket.getsockname()[1]
        self.accepted = 0
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.accepted += 1
            try:
                connection.recv(4096)
            except OSError:
                pass
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            connection.close()

    def close(self):
        self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()


class LoadFailuresTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def serve(self, *args, **kwargs):
        server = RecordingServer(*args, **kwargs)
        self.addCleanup(server.close)
        return server

    def wait_offline(self, failed, reason_start):
        """Waits for the one line of a failed load of `failed` that names its reason."""
        prefix = f"load_failed: {failed} ({reason_start}"
        return wait_for(lambda: [line for line in load_failures(self.desktop)
                                 if line.startswith(prefix) and line.endswith(OFFLINE)],
                        f"the failed load's line for {failed}")

    def test_untrusted_certificate_at_start_shows_the_offline_page_and_retries(self):
        folder = pathlib.Path(self.desktop.root)
        key, cert = folder / "key.pem", folder / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", str(key), "-out", str(cert)],
                       check=True, capture_output=True)
        served = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                served.append(self.path)
                self.send_error(404)

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        base = f"https://127.0.0.1:{server.server_address[1]}/"

        self.desktop.start(base)
        # The engine reports a first load of a new profile now and then as cancelled rather
        # than by its certificate: the retry's line names the checks then.
        self.wait_offline(base, "untrusted TLS certificate (signed by an unknown authority")
        # A certificate failure is retried like any other, and never let through: no
        # request ever reaches the server.
        wait_for(lambda: len(load_failures(self.desktop)) >= 2, "the retry's failure",
                 deadline=BACK)
        self.desktop.screenshot("untrusted-certificate")
        self.assertEqual(served, [])

    def test_server_gone_while_the_page_moves_on_then_back(self):
        server = self.serve({"/": MOVING_ON})
        port = server.port
        base = server.url + "/"
        self.desktop.start(base)
        wait_for(lambda: server.seen("/alive"), "the web application")
        server.close()
        self.wait_offline(f"{server.url}/next", "Could not connect to 127.0.0.1")
        back = self.serve({"/": "<!doctype html><script>fetch('/shown')</script>"}, port=port)
        wait_for(lambda: back.seen("/shown"), "the web application again", deadline=BACK)
        self.assertEqual(back.seen("/next"), [])  # the retry goes to the base URL

    def test_connection_reset_after_the_probe_then_a_server(self):
        resetting = ResettingListener()
        self.desktop.start(f"http://127.0.0.1:{resetting.port}/app?code=1")
        failures = self.wait_offline(f"http://127.0.0.1:{resetting.port}/app?[redacted]", "")
        self.assertGreaterEqual(resetting.accepted, 2)  # the probe, then the load
        resetting.close()
        back = self.serve({"/app": "<!doctype html><script>fetch('/shown')</script>"},
                          port=resetting.port)
        wait_for(lambda: back.seen("/shown"), "the web application", deadline=BACK)
        self.assertNotIn("code=1", self.desktop.log_path.read_text())
        self.assertEqual(len(failures), 1, failures)

    def test_sign_in_link_while_the_server_is_away_loads_once_it_is_back(self):
        server = self.serve({"/": MOVING_ON})
        port = server.port
        self.desktop.start(server.url)
        wait_for(lambda: server.seen("/alive"), "the web application")
        server.close()
        self.wait_offline(f"{server.url}/next", "Could not connect")
        env = dict(self.desktop.env, KELVORIN_CLIENT_APP_URL=server.url)
        second = subprocess.run([PROGRAM, "kelvorin://auth/callback?code=s3cret"], env=env,
                                timeout=30, capture_output=True, text=True)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: any(line.startswith(f"load_failed: {server.url}/auth/callback?[redacted]")
                             and line.endswith("; the sign-in link waits for the retry")
                             for line in self.desktop.log_lines()), "the link's failed load")
        back = self.serve(port=port)
        wait_for(lambda: back.seen("/auth/callback"), "the link's own page", deadline=BACK)
        self.assertEqual(back.seen("/auth/callback"), ["/auth/callback?code=s3cret"])
        self.assertEqual(back.requested("/"), 0)
        self.assertNotIn("s3cret", self.desktop.log_path.read_text())

    def test_what_must_not_change(self):
        """A refused navigation that fails is still handed over with the page kept; a frame
        that fails and a 503 with a body are the page's business."""
        closed = free_port("127.0.0.2")
        page = f"""<!doctype html><title>app</title>
          <iframe src="http://127.0.0.1:{free_port()}/frame"></iframe><script>
          setTimeout(() => {{ location.href = 'http://127.0.0.2:{closed}/away'; }}, 500);
          setTimeout(() => {{ location.href = '/busy'; }}, 2500);
        </script>"""
        busy = "<!doctype html><p>busy</p><script>fetch('/busy-shown')</script>"
        server = self.serve({"/": page, "/busy": busy}, statuses={"/busy": 503})
        self.desktop.start(server.url + "/")
        wait_for(lambda: server.seen("/busy-shown"), "the server's own error page")
        self.assertEqual(self.desktop.opened_urls(), [f"http://127.0.0.2:{closed}/away"])
        self.assertEqual(load_failures(self.desktop), [])
        self.assertEqual(server.requested("/"), 1)


class NetworkMonitorTest(unittest.TestCase):
    """GIO's network monitor reports the network back when a default route appears; one
    over loopback keeps the test on loopback. Changing routes takes the namespace's root,
    which the Wayland runs (an unprivileged compositor user) do not have: X11 only."""

    def test_the_network_coming_back_retries_at_once(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        port = free_port()
        base = f"http://127.0.0.1:{port}/"
        desktop.start(base)
        wait_for(lambda: any(line.startswith("attempt_remote_navigation: offline")
                             for line in desktop.log_lines()), "the offline page")
        server = RecordingServer(port=port)
        self.addCleanup(server.close)
        added = subprocess.run(["ip", "route", "add", "default", "dev", "lo"],
                               capture_output=True, text=True)
        if added.returncode != 0:
            self.skipTest(f"routes cannot be changed here: {added.stderr.strip()}")
        self.addCleanup(subprocess.run, ["ip", "route", "del", "default", "dev", "lo"])
        retry = "network_monitor: network available, retrying now"
        wait_for(lambda: retry in desktop.log_lines(), "the monitor's retry")
        wait_for(lambda: server.seen("/"), "the web application")
        lines = desktop.log_lines()
        # The monitor's retry is the one that went: the next line moves the window.
        self.assertEqual(lines[lines.index(retry) + 1], f"navigate_window: ok -> {base}")


if __name__ == "__main__":
    unittest.main()
