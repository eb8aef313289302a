"""Sign-in links reach the window by every road, once, and leave no secret in the log."""

import fcntl
import os
import socket
import struct
import subprocess
import unittest

from harness import (APP_ID, PROGRAM, Desktop, RecordingServer, connecting_ports,
                     silent_listener, wait_for, x_window_property)

SECRET = "c0de-s3cret-4711"
LINK = f"kelvorin://auth/callback?code={SECRET}&state=xyz"
HANDLED = "handle_incoming_urls: handling target -> "
DROPPED = "handle_incoming_urls: dropped duplicate -> "
HANDED_OVER = "focus_and_navigate: navigating live webview -> "
# The callback page keeps asking for /tick for as long as it stays in the window.
TICKING = """<!doctype html><title>callback</title><p>signed in</p><script>
  setInterval(function () { fetch('/tick'); }, 150);
</script>"""


class SignInTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.server = RecordingServer()
        self.addCleanup(self.server.close)
        self.target = f"{self.server.url}/auth/callback?code={SECRET}&state=xyz"

    def count(self, prefix):
        return sum(1 for line in self.desktop.log_lines() if line.startswith(prefix))

    def assert_no_secret_in_log(self):
        self.assertNotIn(SECRET, self.desktop.log_path.read_text())

    def test_link_given_at_launch_is_navigated_to_once(self):
        self.desktop.start(self.server.url, LINK)
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        wait_for(lambda: self.count(DROPPED) >= 1, "the duplicate's line")
        self.assertEqual(len(self.server.seen("/auth/callback")), 1)
        self.assertEqual(self.server.seen("/auth/callback")[0], f"/auth/callback?code={SECRET}&state=xyz")
        self.assertEqual(self.count(HANDLED), 1)
        self.assertEqual(self.count(DROPPED), 1)
        self.assertIn(HANDLED + f"{self.server.url}/auth/callback?[redacted]",
                      self.desktop.log_lines())
        self.assert_no_secret_in_log()

    def test_second_launch_hands_its_link_to_the_running_window(self):
        first = self.desktop.start(self.server.url)
        wait_for(lambda: self.server.seen("/"), "the first instance's web application")
        env = dict(self.desktop.env, KELVORIN_CLIENT_APP_URL=self.server.url)
        second = subprocess.run([PROGRAM, LINK], env=env, timeout=30,
                                capture_output=True, text=True)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        self.assertIsNone(first.poll(), "the first instance must keep running")
        self.assertTrue(any(line.startswith("single-instance: argv=")
                            for line in self.desktop.log_lines()))
        self.assert_no_secret_in_log()

    def start_running(self):
        first = self.desktop.start(self.server.url)
        wait_for(lambda: self.server.seen("/"), "the first instance's web application")
        return first

    def second_launch(self, *args, drop=(), **extra):
        env = dict(self.desktop.env, KELVORIN_CLIENT_APP_URL=self.server.url, **extra)
        for name in drop:
            env.pop(name, None)
        return subprocess.run([PROGRAM, *args], env=env, timeout=30, capture_output=True,
                              text=True)

    def test_second_launch_without_a_display_hands_its_link_over(self):
        first = self.start_running()
        second = self.second_launch(LINK, drop=("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"))
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(second.stderr, "")
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        self.assertIsNone(first.poll(), "the first instance must keep running")

    def test_second_launch_too_large_to_hand_over_ends_non_zero_and_opens_nothing(self):
        first = self.start_running()
        # A process argument holds 128 KiB at most; nine of 120 000 bytes pass 1 MiB.
        second = self.second_launch(LINK, *["a" * 120000] * 9)
        self.assertNotEqual(second.returncode, 0)
        self.assertIn("an instance is running", second.stderr)
        self.assertNotIn("display", second.stderr)
        self.assertIsNone(first.poll(), "the first instance must keep running")
        self.assertFalse(any(line.startswith("single-instance: argv=")
                             for line in self.desktop.log_lines()))
        self.assertEqual(self.server.seen("/auth/callback"), [])

    def instance_socket(self, suffix):
        return os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], APP_ID + suffix)

    def test_second_launch_is_handed_over_beside_idle_clients(self):
        first = self.start_running()
        idle = []
        # Nothing; part of a header; a header announcing a body that never comes.
        for sent in (b"", b"KVS", b"KVSI" + struct.pack("<II", 2, 100)):
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.addCleanup(client.close)
            client.connect(self.instance_socket(".sock"))
            client.sendall(sent)
            idle.append(client)
        second = self.second_launch(LINK)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        # Handed over while every idle client still waits for its own deadline.
        for client in idle:
            client.setblocking(False)
            with self.assertRaises(BlockingIOError):
                client.recv(1)
        self.assertIsNone(first.poll(), "the first instance must keep running")

    def test_launch_beside_an_instance_that_never_answers_ends_non_zero(self):
        # Alive (it holds the lock) and listening, but it never accepts, as a hung
        # instance would.
        lock = open(self.instance_socket(".lock"), "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.bind(self.instance_socket(".sock"))
        listener.listen(4)
        second = self.second_launch(LINK)
        self.assertEqual(second.returncode, 101, second.stderr)
        self.assertIn("an instance is running", second.stderr)
        self.assertEqual(self.server.requests, [], "no second instance may show the app")
        self.assertEqual(self.desktop.log_lines(), [])

    def test_second_launch_passes_its_activation_token_to_the_window(self):
        first = self.start_running()
        cases = (
            ({"DESKTOP_STARTUP_ID": "e2e-startup-1"}, "e2e-startup-1"),
            ({"DESKTOP_STARTUP_ID": "e2e-startup-2", "XDG_ACTIVATION_TOKEN": "e2e-token-2"},
             "e2e-token-2"),
        )
        for number, (tokens, expected) in enumerate(cases):
            # Another link each time, so that the duplicate filter lets it through.
            second = self.second_launch(f"{LINK}&n={number}", **tokens)
            self.assertEqual(second.returncode, 0, second.stderr)
            wait_for(lambda: x_window_property(first.pid, "_NET_STARTUP_ID") == f'"{expected}"',
                     f"the window's startup id {expected}")

    def call_the_desktop_interface(self, method, *args):
        path = "/" + APP_ID.replace(".", "/").replace("-", "_")

        def call():
            return subprocess.run(
                ["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", path,
                 "--method", f"org.freedesktop.Application.{method}", *args],
                capture_output=True, text=True, env=self.desktop.env).returncode == 0

        wait_for(call, "the program's name on the session bus")

    def open_from_the_desktop(self, link, platform_data="{}"):
        self.call_the_desktop_interface("Open", f"['{link}']", platform_data)

    @unittest.skipUnless(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus")
    def test_link_during_a_waiting_probe_leaves_the_window_on_the_callback(self):
        # The web application's server is silent while the splash road probes it, so the
        # probe waits; the link comes meanwhile; then the server answers (the probe may now
        # succeed or time out) and serves the callback page.
        listener, fillers = silent_listener()
        self.addCleanup(listener.close)
        for s in fillers:
            self.addCleanup(s.close)
        port = listener.getsockname()[1]
        ours = {s.getsockname()[1] for s in fillers}
        base = f"http://127.0.0.1:{port}"
        self.desktop.start(base)
        probe = wait_for(lambda: connecting_ports(port) - ours, "the probe's connection request")

        self.open_from_the_desktop(LINK)
        wait_for(lambda: self.count(HANDED_OVER) == 1, "the hand-over")
        self.assertTrue(probe & connecting_ports(port),
                        "the probe ended before the hand-over: nothing was tested")
        server = RecordingServer({"/auth/callback": TICKING}, listener=listener)
        self.addCleanup(server.close)

        wait_for(lambda: server.seen("/auth/callback"), "the callback request")
        wait_for(lambda: not probe & connecting_ports(port), "the probe's end")
        ticks = len(server.seen("/tick"))
        wait_for(lambda: len(server.seen("/tick")) >= ticks + 4,
                 "the callback page to stay after the probe")
        self.assertEqual([r for r in server.requests if not r.startswith(("/auth/callback", "/tick"))],
                         [])
        self.assertFalse([line for line in self.desktop.log_lines()
                          if line.startswith("attempt_remote_navigation")])
        self.assert_no_secret_in_log()

    def test_desktop_open_passes_its_activation_token_to_the_window(self):
        first = self.start_running()
        self.open_from_the_desktop(LINK, "{'desktop-startup-id': <'e2e-bus-startup'>}")
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        wait_for(lambda: x_window_property(first.pid, "_NET_STARTUP_ID") == '"e2e-bus-startup"',
                 "the window's startup id")

    def test_desktop_activate_focuses_the_main_window_with_its_token(self):
        first = self.start_running()
        self.call_the_desktop_interface("Activate", "{'desktop-startup-id': <'e2e-activate'>}")
        wait_for(lambda: x_window_property(first.pid, "_NET_STARTUP_ID") == '"e2e-activate"',
                 "the window's startup id")

    @unittest.skipUnless(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus")
    def test_desktop_open_request_navigates_once(self):
        self.desktop.start(self.server.url)
        wait_for(lambda: self.server.seen("/"), "the web application")
        self.open_from_the_desktop(LINK)
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        wait_for(lambda: self.count(DROPPED) >= 2, "the duplicates' lines")
        self.assertEqual(len(self.server.seen("/auth/callback")), 1)
        self.assertEqual(self.count(HANDLED), 1)
        self.assertEqual(self.count(DROPPED), 2)
        self.assert_no_secret_in_log()


if __name__ == "__main__":
    unittest.main()
