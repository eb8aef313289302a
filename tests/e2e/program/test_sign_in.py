"""Sign-in links reach the window by every road, once, and leave no secret in the log."""

import os
import subprocess
import unittest

from harness import APP_ID, PROGRAM, Desktop, RecordingServer, wait_for

SECRET = "c0de-s3cret-4711"
LINK = f"kelvorin://auth/callback?code={SECRET}&state=xyz"
HANDLED = "handle_incoming_urls: handling target -> "
DROPPED = "handle_incoming_urls: dropped duplicate -> "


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

    @unittest.skipUnless(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus")
    def test_desktop_open_request_navigates_once(self):
        self.desktop.start(self.server.url)
        wait_for(lambda: self.server.seen("/"), "the web application")
        path = "/" + APP_ID.replace(".", "/").replace("-", "_")

        def call_open():
            return subprocess.run(
                ["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", path,
                 "--method", "org.freedesktop.Application.Open", f"['{LINK}']", "{}"],
                capture_output=True, text=True, env=self.desktop.env).returncode == 0

        wait_for(call_open, "the program's name on the session bus")
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        wait_for(lambda: self.count(DROPPED) >= 2, "the duplicates' lines")
        self.assertEqual(len(self.server.seen("/auth/callback")), 1)
        self.assertEqual(self.count(HANDLED), 1)
        self.assertEqual(self.count(DROPPED), 2)
        self.assert_no_secret_in_log()


if __name__ == "__main__":
    unittest.main()
