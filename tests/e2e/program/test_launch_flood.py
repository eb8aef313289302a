"""A same-user client that floods the running instance with launches full of sign-in links
cannot keep a real launch from being handed over."""

import os
import socket
import struct
import subprocess
import threading
import unittest

from harness import APP_ID, PROGRAM, Desktop, RecordingServer, wait_for

LINK = "kelvorin://auth/callback?code=flood-test&state=xyz"
FLOODERS = 16
# The launches the running instance keeps, taken but not yet handled.
QUEUED = 64


def launch_message(args):
    """A launch as the wire carries it (version 2, no activation token)."""
    body = struct.pack("<I", len(args))
    for arg in [*args, "/"]:
        data = arg.encode()
        body += struct.pack("<I", len(data)) + data
    body += struct.pack("<I", 0)
    return b"KVSI" + struct.pack("<II", 2, len(body)) + body


class LaunchFloodTest(unittest.TestCase):
    def flood_then_launch(self, links):
        """Floods the instance from FLOODERS clients with launches of `links` distinct
        sign-in links each, sent again as soon as each is taken or dropped; once as many
        have gone as the instance keeps, a real launch follows."""
        desktop = Desktop()
        self.addCleanup(desktop.close)
        server = RecordingServer()
        self.addCleanup(server.close)
        desktop.start(server.url)
        wait_for(lambda: server.seen("/"), "the first instance's web application")

        flood = launch_message(["kelvorin"] + [f"kelvorin://auth?{i}" for i in range(links)])
        path = os.path.join(desktop.env["XDG_RUNTIME_DIR"], APP_ID + ".sock")
        stop = threading.Event()
        sent = []

        def flooder():
            while not stop.is_set():
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                    client.settimeout(2)
                    try:
                        client.connect(path)
                        client.sendall(flood)
                        client.recv(4)
                        sent.append(1)
                    except OSError:
                        stop.wait(0.01)

        threads = [threading.Thread(target=flooder, daemon=True) for _ in range(FLOODERS)]
        for thread in threads:
            thread.start()
        self.addCleanup(lambda: [stop.set(), *(thread.join(15) for thread in threads)])
        # Launches that take long to handle fill the instance's queue by then.
        wait_for(lambda: len(sent) >= QUEUED, "the flood to fill the queue")

        env = dict(desktop.env, KELVORIN_CLIENT_APP_URL=server.url)
        second = subprocess.run([PROGRAM, LINK], env=env, timeout=60, capture_output=True,
                                text=True)
        self.assertEqual(second.returncode, 0, second.stderr)
        # Handled, behind at most the launches queued before it: its arguments (the only
        # launch that names the program by its path) are in the log. The flood's links,
        # handled after it, may move the window on before its page loads.
        wait_for(lambda: any(line.startswith(f'single-instance: argv=["{PROGRAM}", ')
                             for line in desktop.log_lines()), "the launch's link handled")

    def test_a_launch_is_handed_over_beside_a_flood_of_launches_of_38000_links(self):
        # Under 1 MiB, which every launch may fill.
        self.flood_then_launch(38000)

    def test_a_launch_is_handed_over_beside_a_flood_of_launches_of_the_most_links(self):
        # The program's path and 63 links: as many arguments as a launch may carry.
        self.flood_then_launch(63)


if __name__ == "__main__":
    unittest.main()
