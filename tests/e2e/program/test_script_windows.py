"""Windows that page scripts open without a click: never a window of their own."""

import time
import unittest

from harness import Desktop, RecordingServer, wait_for

# No click anywhere: a timer, then awaits. The request without an address goes first; the
# page then reports that it is still there, and only then asks for its allowed target.
PAGE = """<!doctype html><script>
  setTimeout(async () => {
    window.open();
    await fetch('/after-blank');
    window.open('http://elsewhere.test/from-a-timer?x=1');
    await fetch('/gap');
    window.open('mailto:someone@elsewhere.test');
    await new Promise(r => setTimeout(r, 300));
    window.open('/next');
  }, 300);
</script><p>web application</p>"""


class ScriptWindowsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_script_opened_windows_go_to_the_handler_or_load_in_the_window(self):
        # Links that no click asked for go to the handler one a second.
        def gap(_):
            wait_for(lambda: self.desktop.opened_urls(), "the first link at the handler")
            time.sleep(1.1)
            return "ok"

        server = RecordingServer({"/": PAGE}, gates={"/gap": gap})
        self.addCleanup(server.close)
        base = server.url + "/"
        self.desktop.start(base)
        wait_for(lambda: server.seen("/after-blank"), "the page to stay after window.open()")
        # Only a page that is still there asks for /next.
        wait_for(lambda: server.seen("/next"), "the allowed target in window main")
        wait_for(lambda: len(self.desktop.opened_urls()) >= 2, "the refused targets at the handler")
        # Each link starts a handler process of its own; which one writes first is theirs.
        self.assertCountEqual(self.desktop.opened_urls(),
                              ["http://elsewhere.test/from-a-timer?x=1",
                               "mailto:someone@elsewhere.test"])
        # The line follows the navigation, which the server may see first.
        wait_for(lambda: f"navigate_window: ok -> {server.url}/next" in self.desktop.log_lines(),
                 "the navigation's log line")
        self.assertFalse([line for line in self.desktop.log_lines() if "about:blank" in line])


if __name__ == "__main__":
    unittest.main()
