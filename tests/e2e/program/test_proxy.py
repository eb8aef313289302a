"""The probe goes the way the system's proxy settings send the web view."""

import unittest

from harness import Desktop, RecordingServer, wait_for

# A host that resolves nowhere: only the proxy can reach it.
APP = "http://app.invalid/"
PAGE = """<!doctype html><title>app</title><p>web application</p>
<script>fetch('/loaded');</script>"""


class ProxyTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_web_application_only_reachable_through_a_proxy(self):
        # A loopback "proxy" that answers absolute-form requests itself.
        proxy = RecordingServer({APP: PAGE})
        self.addCleanup(proxy.close)
        self.desktop.start(APP, extra_env={"http_proxy": proxy.url, "no_proxy": ""})

        wait_for(lambda: proxy.seen("http://app.invalid/loaded"), "the page's request via the proxy")
        self.assertEqual(proxy.seen(APP)[0], APP)
        # The navigation's line follows the navigation, which the proxy may see first.
        wait_for(lambda: f"navigate_window: ok -> {APP}" in self.desktop.log_lines(),
                 "the navigation's log line")
        lines = self.desktop.log_lines()
        self.assertIn(f"attempt_remote_navigation: navigating -> {APP}", lines)
        self.assertFalse([line for line in lines if "offline" in line], lines)


if __name__ == "__main__":
    unittest.main()
