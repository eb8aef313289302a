"""Frames inside a page of the web application and the system opener."""

import unittest

from harness import Desktop, RecordingServer, wait_for

FOREIGN = "http://elsewhere.test"

# Frames whose loads are redirected by the server to a foreign host; then, once they have
# had their chance, the page's own load is redirected there too.
PAGE = """<!doctype html>
<iframe src="/frame-redirect-1"></iframe><iframe src="/frame-redirect-2"></iframe>
<script>
  addEventListener('load', () => setTimeout(() => { location.href = '/top-redirect'; }, 300));
</script>"""


class FramesTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_a_frames_redirect_opens_nothing_the_windows_own_goes_to_the_opener(self):
        server = RecordingServer({"/": PAGE}, redirects={
            "/frame-redirect-1": f"{FOREIGN}/frame-1?x=1",
            "/frame-redirect-2": f"{FOREIGN}/frame-2",
            "/top-redirect": f"{FOREIGN}/top?code=1",
        })
        self.addCleanup(server.close)
        self.desktop.start(server.url + "/")
        wait_for(lambda: len(server.seen("/frame-redirect-")) == 2, "both frames' requests")
        wait_for(lambda: server.seen("/top-redirect"), "the page's own redirect")
        # The frames' redirects came first: had they reached the handler, they would be
        # there before the page's own.
        wait_for(lambda: f"{FOREIGN}/top?code=1" in self.desktop.opened_urls(),
                 "the page's redirect at the handler")
        self.assertEqual(self.desktop.opened_urls(), [f"{FOREIGN}/top?code=1"])


if __name__ == "__main__":
    unittest.main()
