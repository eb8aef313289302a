"""Under a Wayland compositor (headless sway, with-display --wayland): the window is the
program's, its content has the size asked for, the drag region starts a move the
compositor carries out, and a second launch brings the window to the front."""

import subprocess
import unittest

import wayland
from harness import APP_ID, PROGRAM, Desktop, RecordingServer, wait_for

SIZE_PAGE = """<!doctype html><body style="margin:0">
<div data-drag-region style="height:200px;background:#456"></div>
<script>
  function report() { fetch('/size?' + innerWidth + 'x' + innerHeight); }
  addEventListener('resize', report);
  let over = false;
  addEventListener('mousemove', () => over || (over = true, fetch('/over')));
  addEventListener('mousedown', e => fetch('/down?' + e.button + ',' + e.detail));
  report();
</script>"""

LINK = "kelvorin://auth/callback?code=wayland-code&state=xyz"

@unittest.skipUnless(wayland.active(), "runs under with-display --wayland")
class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.server = RecordingServer({"/": SIZE_PAGE})
        self.addCleanup(self.server.close)

    def start_program(self):
        self.desktop.start(self.server.url + "/")
        wait_for(lambda: self.server.seen("/size"), "the web application")
        return wait_for(lambda: wayland.window(APP_ID), "the program's window")

    def last_size(self):
        sizes = self.server.seen("/size")
        return sizes[-1].split("?", 1)[1] if sizes else None

    def test_window_is_the_programs_and_its_web_view_gets_the_content_size(self):
        self.start_program()
        # The page sees the whole content size; the menu bar adds to the window.
        wait_for(lambda: self.last_size() == "1280x800", "a 1280 x 800 page",
                 deadline=10)
        rect = wayland.window(APP_ID)["rect"]
        self.assertEqual(rect["width"], 1280)
        self.assertGreater(rect["height"], 800)

        # Shrunk by the compositor, the content stops at its minimum.
        subprocess.run(["swaymsg", f"[app_id={APP_ID}]", "resize", "set", "300", "200"],
                       check=True, capture_output=True)
        wait_for(lambda: self.last_size() == "800x600", "an 800 x 600 page")

    def test_pressing_the_drag_region_and_moving_moves_the_window(self):
        start = self.start_program()["rect"]
        pointer = wayland.VirtualPointer()
        self.addCleanup(pointer.close)
        # Well inside the drag region, below the menu bar.
        x, y = start["x"] + 300, start["y"] + start["height"] - 800 + 100
        # The compositor gives the window the pointer once it has laid the window out:
        # press only once the page sees the pointer.
        wiggle = iter(range(1 << 30))
        wait_for(lambda: pointer.move_to(x + next(wiggle) % 2, y) or self.server.seen("/over"),
                 "the page to see the pointer")
        pointer.press()
        wait_for(lambda: self.server.seen("/down?0,1"), "the page to see the press")
        # The page asks for the move once the pointer has gone a few pixels; from then on
        # the compositor moves the window with the pointer.
        position = lambda: (lambda r: (r["x"], r["y"]))(wayland.window(APP_ID)["rect"])
        step = 0

        def nudge():
            nonlocal step
            step += 1
            pointer.move_to(x + 4 * (step % 25 + 1), y + 2 * (step % 25 + 1))
            return position() != (start["x"], start["y"])

        wait_for(nudge, "the window to start moving")
        moved = position()
        pointer.move_to(x + 4 * (step % 25 + 1) + 40, y + 2 * (step % 25 + 1) + 30)
        pointer.release()
        # The tree may show the move a step late: the window ends at least as far on.
        wait_for(lambda: (lambda p: p[0] >= moved[0] + 40 and p[1] >= moved[1] + 30)(position()),
                 "the window to follow the pointer")

    def test_second_launch_with_a_token_from_a_click_brings_the_window_to_the_front(self):
        self.start_program()
        pointer = wayland.VirtualPointer()
        self.addCleanup(pointer.close)
        # A launcher window takes the focus; a click in it gets the activation token that
        # a desktop would give the program it launches.
        launcher = wayland.ClickWindow()
        self.addCleanup(launcher.close)
        wait_for(lambda: (w := wayland.window(launcher.APP_ID)) and w["focused"],
                 "the launcher's focus")
        token = launcher.click_for_token(pointer)

        env = dict(self.desktop.env, KELVORIN_CLIENT_APP_URL=self.server.url + "/",
                   XDG_ACTIVATION_TOKEN=token, DESKTOP_STARTUP_ID=token)
        second = subprocess.run([PROGRAM, LINK], env=env, timeout=60,
                                capture_output=True, text=True)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: self.server.seen("/auth/callback"), "the callback request")
        wait_for(lambda: wayland.window(APP_ID)["focused"], "the program's focus")


if __name__ == "__main__":
    unittest.main()
