"""The road of a start: splash, probe, the web application or the offline page."""

import hashlib
import json
import pathlib
import subprocess
import time
import unittest

from harness import Desktop, RecordingServer, free_port, silent_listener, wait_for

# The version the program was built with: the definition's, its one source.
CONFIG = pathlib.Path(__file__).resolve().parents[3] / "definition" / "config.json"
VERSION = json.loads(CONFIG.read_text())["version"]

NATIVE_PROBE = """<!doctype html><html><head><script>
  var n = window.__KELVORIN_NATIVE__;
  var seen = JSON.stringify(n) + '|' + document.documentElement.dataset.nativeDesktop;
  fetch('/report?seen=' + encodeURIComponent(seen));
</script></head><body><p>web application</p></body></html>"""


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_server_up_loads_the_web_application(self):
        server = RecordingServer({"/": NATIVE_PROBE})
        self.addCleanup(server.close)
        base = server.url + "/"
        self.desktop.start(base)

        wait_for(lambda: server.seen("/report"), "the web application's first request")
        wait_for(lambda: f"navigate_window: ok -> {base}" in self.desktop.log_lines(),
                 "the navigation's log line")
        lines = self.desktop.log_lines()
        # How the web view draws is decided once, before the window opens.
        compositing = [line for line in lines if line.startswith("compositing: ")]
        self.assertEqual(len(compositing), 1, lines)
        self.assertEqual(lines[0], compositing[0])
        self.assertIn(f"attempt_remote_navigation: navigating -> {base}", lines)
        self.assertLess(lines.index(f"attempt_remote_navigation: navigating -> {base}"),
                        lines.index(f"navigate_window: ok -> {base}"))

        # The initialisation script ran before the page's first script.
        from urllib.parse import unquote
        seen = unquote(server.seen("/report")[0].split("seen=", 1)[1])
        fields, attribute = seen.rsplit("|", 1)
        self.assertEqual(json.loads(fields), {"platform": "desktop", "os": "linux",
                                              "distribution": "direct", "version": VERSION})
        self.assertEqual(attribute, "linux")

    def test_server_down_shows_offline_page_until_the_server_answers(self):
        port = free_port()
        base = f"http://127.0.0.1:{port}/"
        self.desktop.start(base)
        offline = f"attempt_remote_navigation: offline, showing bundled screen (intended {base})"
        wait_for(lambda: offline in self.desktop.log_lines(), "the offline line")
        self.desktop.screenshot("offline")

        server = RecordingServer(port=port)
        self.addCleanup(server.close)
        # The offline page retries every five seconds on its own.
        wait_for(lambda: server.seen("/"), "the retry's navigation", deadline=40)
        wait_for(lambda: f"navigate_window: ok -> {base}" in self.desktop.log_lines(),
                 "the retry's log line")

    def test_silent_server_gives_the_offline_page_and_the_window_keeps_painting(self):
        listener, fillers = silent_listener()
        self.addCleanup(listener.close)
        for s in fillers:
            self.addCleanup(s.close)
        base = f"http://127.0.0.1:{listener.getsockname()[1]}/"
        offline = f"attempt_remote_navigation: offline, showing bundled screen (intended {base})"
        started = time.monotonic()
        self.desktop.start(base)
        # While the probe waits on the silent address, the splash spinner must keep turning:
        # pictures taken during the wait differ only if the UI thread is free to draw.
        # The first second is left out: the splash page is still being drawn then.
        time.sleep(1.0)
        pictures = set()
        while offline not in self.desktop.log_lines():
            if time.monotonic() - started > 30:
                self.fail("the offline page never came")
            shot = hashlib.sha256(self.desktop.screenshot("silent").read_bytes()).hexdigest()
            if offline not in self.desktop.log_lines():
                pictures.add(shot)
        self.assertGreaterEqual(time.monotonic() - started, 2.5)
        self.assertGreaterEqual(len(pictures), 2, "the window did not change during the probe")

    def test_links_to_other_hosts_and_mail_go_to_the_default_handler(self):
        page = """<!doctype html><a id="web" href="http://elsewhere.test/page">x</a>
          <a id="mail" href="mailto:someone@elsewhere.test">m</a>
          <script>
            setTimeout(async function () {
              document.getElementById('web').click();
              // The link's navigation goes ahead and stops requests in flight: ask again.
              while (!(await fetch('/after-web').then(() => true, () => false))) {}
              document.getElementById('mail').click();
              setTimeout(function () { fetch('/still-here'); }, 900);
            }, 300);
          </script>"""

        # A script's clicks are no user's: the program hands over one a second.
        def after_web(_):
            wait_for(lambda: self.desktop.opened_urls(), "the web link at the handler")
            time.sleep(1.1)
            return "ok"

        server = RecordingServer({"/": page}, gates={"/after-web": after_web})
        self.addCleanup(server.close)
        self.desktop.start(server.url + "/")
        wait_for(lambda: len(self.desktop.opened_urls()) >= 2, "both links at the handler")
        # Each link starts a handler process of its own; which one writes first is theirs.
        self.assertCountEqual(self.desktop.opened_urls(),
                              ["http://elsewhere.test/page", "mailto:someone@elsewhere.test"])
        wait_for(lambda: server.seen("/still-here"), "the page to stay in the window")


if __name__ == "__main__":
    unittest.main()
