"""The window and its web content process: the window outlives the process."""

import os
import signal
import unittest

from harness import Desktop, RecordingServer, wait_for, web_processes

# Each run of the page's scripts asks for /ran.
PAGE = """<!doctype html><script>fetch('/ran?' + Date.now());</script><p>web application</p>"""


class WebProcessTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_a_killed_web_process_is_replaced_and_the_page_runs_again(self):
        server = RecordingServer({"/": PAGE})
        self.addCleanup(server.close)
        base = server.url + "/"
        program = self.desktop.start(base)
        wait_for(lambda: server.seen("/ran"), "the page's first run")
        victims = wait_for(lambda: web_processes(program.pid), "the web process")
        for pid in victims:
            os.kill(pid, signal.SIGKILL)

        wait_for(lambda: len(server.seen("/ran")) >= 2, "the page's scripts to run again",
                 deadline=30)
        self.assertIsNone(program.poll(), "the program ended with its web process")
        wait_for(lambda: f"web_process: crashed, reloading {base}" in self.desktop.log_lines(),
                 "the reload's log line")
        self.assertFalse(set(web_processes(program.pid)) & set(victims))


if __name__ == "__main__":
    unittest.main()
