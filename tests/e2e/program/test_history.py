"""The window's history after the start: the web application's first page is its first
entry, so going back cannot take the window to the splash page, whose way on to the
application runs once per process."""

import unittest
from urllib.parse import parse_qs, urlsplit

from harness import Desktop, RecordingServer, wait_for

APP = """<!doctype html><html><body><script>
  fetch('/loaded?length=' + history.length);
</script></body></html>"""


class HistoryTest(unittest.TestCase):
    def test_the_first_page_has_nothing_to_go_back_to(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        server = RecordingServer({"/": APP})
        self.addCleanup(server.close)
        desktop.start(server.url + "/")
        wait_for(lambda: server.seen("/loaded"), "the web application's first page")
        lengths = [parse_qs(urlsplit(path).query)["length"][0] for path in server.seen("/loaded")]
        self.assertEqual(lengths, ["1"])
        self.assertIn(f"navigate_window: ok -> {server.url}/", desktop.log_lines())


if __name__ == "__main__":
    unittest.main()
