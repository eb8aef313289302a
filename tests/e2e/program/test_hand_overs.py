"""Links handed to the desktop that no click asked for: frames, walk-arounds of the bound,
a steady stream, and what a click still does after all that.

The web application is served from 127.0.0.1 (and, as another origin of the same admitted
family, from localhost); 127.0.0.2 plays a foreign host. Each case runs in a program of
its own, so that one case's hand-overs do not spend another's budget.
"""

import os
import subprocess
import time
import unittest

from harness import Desktop, RecordingServer, click_the_page, wait_for

# Between two hand-overs that no click started the program waits a second, and it hands
# over no more than three of them in any minute.
BOUND_S = 1.0
BUDGET = 3

# The window's own page for the frame cases: the frames act on load, each reports once it
# has, and only then, a bound's length later, does the page open its own sentinel. A frame
# covers the middle of the window with a link to click at the end.
FRAMES_PAGE = """<!doctype html><title>app</title><body style="margin:0">
<iframe src="/same-frame"></iframe>
<iframe srcdoc="<script>window.open('F/srcdoc-open');
  fetch('/did?srcdoc');</script>"></iframe>
<iframe sandbox="allow-scripts allow-popups" srcdoc="<script>
  window.open('F/sandboxed-open');
  window.open('A/redir');
  fetch('A/did?sandboxed', {mode: 'no-cors'});</script>"></iframe>
<iframe src="X/cross-frame"></iframe>
<iframe src="/link-frame" style="position:fixed;left:0;top:20%;width:100%;height:80%;
  border:0"></iframe>
<script>
  (async () => {
    await fetch('/sentinel-now');
    window.open('F/sentinel');
  })();
</script>"""

FRAME_PAGES = {
    "/same-frame": """<!doctype html><body><script>
        window.open('F/same-open');
        const a = document.createElement('a');
        a.href = 'F/same-a-click';
        a.target = '_blank';
        document.body.append(a);
        a.click();
        fetch('/did?same');</script>""",
    # Another origin of the admitted family: it may not move the window.
    "/cross-frame": """<!doctype html><script>
        window.open('F/cross-open');
        window.open('A/moved');
        fetch('/did?cross');</script>""",
    "/link-frame": """<!doctype html><body style="margin:0">
        <a href="F/frame-clicked" target="_blank"
           style="position:fixed;inset:0;display:block;background:#cde"></a>
        <script>
          let told = false;
          addEventListener('mousemove', () => told || (told = true, fetch('/over-frame-link')));
        </script>""",
}

# A walk-around of the bound, run once the page is ready; `trigger` says what starts it.
WALK_PAGE = """<!doctype html><title>app</title><body style="margin:0">
<input id=field style="position:fixed;inset:0;width:100%;height:100%;font-size:40px">
<script>
  const F = '{foreign}';
  let told = false;
  addEventListener('mousemove', () => told || (told = true, fetch('/over')));
  function link(path) {{
    const a = document.createElement('a');
    a.href = F + path;
    a.target = '_blank';
    document.body.append(a);
    return a;
  }}
  const cases = {{
    opener_flood: async () => {{
      const calls = [];
      for (let i = 0; i < 5; i++) {{
        calls.push(window.__KELVORIN_BRIDGE__.opener.openUrl(F + '/walk?' + i).catch(() => 0));
      }}
      await Promise.all(calls);
    }},
    untrusted_click: () => {{
      for (let i = 0; i < 5; i++) {{
        link('/walk?' + i).dispatchEvent(new MouseEvent('click', {{bubbles: true, button: 0}}));
      }}
    }},
    opens_after_a_click: () => {{
      for (let i = 0; i < 10; i++) window.open(F + '/walk?' + i);
      for (let i = 10; i < 20; i++) link('/walk?' + i).click();
    }},
    opens_after_a_key: () => {{
      for (let i = 0; i < 5; i++) window.open(F + '/walk?' + i);
    }},
  }};
  const run = async () => {{
    await cases['{case}']();
    await fetch('/done');
    // The sentinel goes a bound's length after the last request: whatever the program
    // made of the case is behind it.
    setTimeout(() => window.open(F + '/sentinel'), 1200);
  }};
  if ('{trigger}' === 'none') fetch('/ready').then(run);
  if ('{trigger}' === 'click') addEventListener('mousedown', run, {{once: true}});
  if ('{trigger}' === 'key') {{
    document.getElementById('field').focus();
    addEventListener('keydown', run, {{once: true}});
    fetch('/focused');
  }}
</script>"""

# The window's own script opens a foreign window every 1.1 s for 15 s; then a link the
# user clicks, which goes at once.
STREAM_PAGE = """<!doctype html><title>app</title><body style="margin:0">
<a id=link href="{foreign}/clicked-link" target="_blank"
   style="position:fixed;inset:0;display:block;background:#cde"></a>
<script>
  let told = false;
  addEventListener('mousemove', () => told || (told = true, fetch('/over')));
  let n = 0;
  const timer = setInterval(() => {{
    window.open('{foreign}/stream?' + n);
    if (++n === 14) {{
      clearInterval(timer);
      fetch('/stream-done');
    }}
  }}, 1100);
</script>"""


def press_a_key():
    """One key press and release on the focused window, as the user makes it (X11: XTest;
    Wayland: a virtual keyboard)."""
    if os.environ.get("WAYLAND_DISPLAY"):
        import wayland
        keyboard = wayland.VirtualKeyboard()
        keyboard.tap()
        keyboard.close()
        return
    subprocess.run(["/usr/bin/python3", "-c", """
from Xlib import X, XK, display
from Xlib.ext import xtest
shown = display.Display()
code = shown.keysym_to_keycode(XK.string_to_keysym("a"))
xtest.fake_input(shown, X.KeyPress, code)
xtest.fake_input(shown, X.KeyRelease, code)
shown.sync()
"""], check=True)


class HandOversTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.foreign = RecordingServer(host="127.0.0.2")
        self.addCleanup(self.foreign.close)

    def handed(self, prefix):
        return [u for u in self.desktop.opened_urls() if u.startswith(self.foreign.url + prefix)]

    def test_frames_open_nothing_without_a_click_and_a_frames_clicked_link_goes(self):
        f = self.foreign.url
        server = RecordingServer(redirects={"/redir": f"{f}/redirected"})
        self.addCleanup(server.close)
        app = server.url
        other = app.replace("127.0.0.1", "localhost")

        def fill(page):
            return page.replace("F/", f + "/").replace("A/", app + "/").replace("X/", other + "/")

        frames = ("same", "srcdoc", "sandboxed", "cross")

        def sentinel_now(_):
            for frame in frames:
                wait_for(lambda: server.seen(f"/did?{frame}"), f"the {frame} frame")
            # The frames asked before they reported; the sentinel waits out the bound that
            # a frame's hand-over would have started.
            time.sleep(BOUND_S + 0.2)
            return "go"

        server.pages.update({"/": fill(FRAMES_PAGE)})
        server.pages.update({path: fill(page) for path, page in FRAME_PAGES.items()})
        server.gates["/sentinel-now"] = sentinel_now
        self.desktop.start(app + "/")
        wait_for(lambda: f"{f}/sentinel" in self.desktop.opened_urls(),
                 "the page's own window at the handler", deadline=90)
        # Nothing of the frames reached the handler, and nothing moved the window.
        self.assertEqual(self.desktop.opened_urls(), [f"{f}/sentinel"])
        self.assertEqual(server.requested("/"), 1)
        self.assertEqual(server.seen("/moved"), [])
        self.assertEqual(server.seen("/redir"), [])
        said = [line for line in self.desktop.log_lines()
                if line.startswith("redirect_new_window: ")]
        self.assertTrue(said)
        self.assertTrue(all(line.startswith(
            "redirect_new_window: a frame asked for a window without a click, dropping ")
            for line in said), said)

        # The user's click on a frame's link is the user's: it goes at once.
        click_the_page(server, over="/over-frame-link")
        wait_for(lambda: f"{f}/frame-clicked" in self.desktop.opened_urls(),
                 "the frame's clicked link")
        self.assertEqual(self.desktop.opened_urls(), [f"{f}/sentinel", f"{f}/frame-clicked"])

    def test_walk_arounds_of_the_bound_hand_over_one_link_at_most(self):
        cases = [
            ("opener_flood", "none"),
            ("untrusted_click", "none"),
            ("opens_after_a_click", "click"),
            ("opens_after_a_key", "key"),
        ]
        for case, trigger in cases:
            with self.subTest(case):
                desktop = Desktop()
                self.addCleanup(desktop.close)
                server = RecordingServer({"/": WALK_PAGE.format(
                    foreign=self.foreign.url, case=case, trigger=trigger)})
                self.addCleanup(server.close)
                desktop.start(server.url + "/")
                if trigger == "click":
                    click_the_page(server)
                elif trigger == "key":
                    wait_for(lambda: server.seen("/focused"), "the field to have the focus")
                    wait_for(lambda: press_a_key() or server.seen("/done"), "the key press",
                             interval=0.5)
                wait_for(lambda: server.seen("/done"), "the case to run")
                sentinel = f"{self.foreign.url}/sentinel"
                wait_for(lambda: sentinel in desktop.opened_urls(), "the sentinel")
                walked = [u for u in desktop.opened_urls() if "/walk?" in u]
                self.assertLessEqual(len(walked), 1, walked)

    def test_a_steady_stream_hands_over_the_budget_and_a_click_still_goes_at_once(self):
        f = self.foreign.url
        server = RecordingServer({"/": STREAM_PAGE.format(foreign=f)})
        self.addCleanup(server.close)
        self.desktop.start(server.url + "/")
        wait_for(lambda: server.seen("/stream-done"), "the stream", deadline=90)
        streamed = self.handed("/stream?")
        self.assertEqual(streamed, [f"{f}/stream?{i}" for i in range(BUDGET)])
        self.assertEqual(
            [line for line in self.desktop.log_lines() if line.startswith("handle_blocked")],
            [f"handle_blocked_navigation: more than {BUDGET} links a minute without a click, "
             f"dropping {f}/stream?[redacted] and those that follow it"])

        click_the_page(server)
        wait_for(lambda: f"{f}/clicked-link" in self.desktop.opened_urls(), "the clicked link")
        self.assertEqual(self.handed("/stream?"), streamed)


if __name__ == "__main__":
    unittest.main()
