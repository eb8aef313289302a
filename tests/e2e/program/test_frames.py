"""Refused navigations of the window and of its frames: what reaches the desktop's handler.

The web application is served from 127.0.0.1; 127.0.0.2 plays a foreign host (another
server on the same loopback), beside a closed port there and a name that does not resolve.
Every case runs in one page that stays: it counts its steps in one document, and the
server sees the page itself once.
"""

import threading
import time
import unittest

from harness import Desktop, RecordingServer, click_the_page, free_port, wait_for

# Between two hand-overs that no click started the program waits a second, and it hands
# over no more than three of them in any minute.
BOUND_S = 1.0
BUDGET = 3

# The page runs the case the server names at each step, in one document, until the server
# names none. A navigation that goes ahead stops the page's requests in flight, even one
# the program then stops: the page asks again.
# Formatted with the page around it, hence the doubled braces.
STEPS = """
  const doc = Math.random().toString(36).slice(2);
  async function step(i) {{
    for (;;) {{
      try {{
        return await (await fetch('/next?doc=' + doc + '&i=' + i)).text();
      }} catch (e) {{
        await new Promise(r => setTimeout(r, 100));
      }}
    }}
  }}
  (async () => {{
    for (let i = 0; ; i++) {{
      const name = await step(i);
      if (!name) break;
      cases[name]();
    }}
  }})();
"""

TOP_PAGE = """<!doctype html><title>app</title><body><script>
  const F = '{foreign}';
  function form(method, action, submit) {{
    const f = document.createElement('form');
    f.method = method;
    f.action = action;
    f.innerHTML = '<input name=q value=1>';
    document.body.append(f);
    submit ? f.requestSubmit() : f.submit();
  }}
  const cases = {{
    timer: () => setTimeout(() => {{ location.href = F + '/timer?x=1'; }}, 10),
    after_fetch: async () => {{ await fetch('/ping'); location.href = F + '/after-fetch'; }},
    meta_refresh: () => {{
      const m = document.createElement('meta');
      m.httpEquiv = 'refresh';
      m.content = '0;url=' + F + '/meta-refresh';
      document.head.append(m);
    }},
    redirect: () => {{ location.href = '/redirect-away'; }},
    script_form: () => form('GET', F + '/script-form', false),
    post_form: () => form('POST', F + '/post-form', true),
    mailto: () => {{ location.href = 'mailto:someone@elsewhere.test'; }},
    tel: () => {{ location.href = 'tel:+15555550100'; }},
    closed_port: () => {{ location.href = '{closed}/closed'; }},
    unresolvable: () => {{ location.href = 'http://unresolvable.invalid/nowhere'; }},
    sign_in: () => {{ location.href = F + '/sign-in'; }},
    file: () => {{ location.href = 'file:///etc/passwd'; }},
    data: () => {{ location.href = 'data:text/html,<p>data'; }},
  }};
""" + STEPS + "</script>"

FRAME_PAGES = {
    "/meta-frame": '<!doctype html><meta http-equiv="refresh" content="0;url={foreign}/frame-meta">',
    "/script-frame": "<!doctype html><script>location.href = '{foreign}/frame-script';</script>",
    "/form-frame": """<!doctype html><form method=post action="{foreign}/frame-form">
        <input name=q value=1></form><script>document.forms[0].submit();</script>""",
    "/mailto-frame": """<!doctype html><script>
        location.href = 'mailto:frame@elsewhere.test';
        setTimeout(() => fetch('/mailto-frame-done'), 300);</script>""",
}

FRAMES_PAGE = """<!doctype html><title>app</title><body>
<iframe src="{foreign}/frame-src"></iframe><iframe src="/meta-frame"></iframe>
<iframe src="/script-frame"></iframe><iframe src="/form-frame"></iframe>
<iframe src="/frame-redirect"></iframe><iframe src="/mailto-frame"></iframe>
<iframe src="{foreign}/frame-sign-in"></iframe>
<script>
  const F = '{foreign}';
  for (let i = 0; i < 40; i++) {{
    const frame = document.createElement('iframe');
    frame.src = F + '/many?' + i;
    document.body.append(frame);
  }}
  const cases = {{ sentinel: () => {{ location.href = F + '/sentinel'; }} }};
""" + STEPS + "</script>"

# 50 windows from a timer, then a link over the whole page; once the user has clicked it,
# a submit button over the whole page.
CLICK_PAGE = """<!doctype html><title>app</title><body style="margin:0">
<a id=link href="{foreign}/clicked-link"
   style="position:fixed;inset:0;display:block;background:#cde"></a>
<script>
  // Says once for each thing shown that the pointer is over it.
  let shown = 'link', told = '';
  addEventListener('mousemove', () => told === shown || (told = shown, fetch('/over-' + shown)));
  const started = performance.now();
  let opened = 0;
  const timer = setInterval(() => {{
    window.open('{foreign}/popup?' + opened);
    if (++opened === 50) {{
      clearInterval(timer);
      fetch('/burst-done?ms=' + Math.round(performance.now() - started));
    }}
  }}, 10);
  document.getElementById('link').addEventListener('click', () => setTimeout(() => {{
    document.body.innerHTML = `<form method=post action="{foreign}/clicked-form">
      <button style="position:fixed;inset:0;width:100%;height:100%">send</button></form>`;
    shown = 'form';
  }}, 0));
</script>"""


class FramesTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.foreign = RecordingServer(host="127.0.0.2", sign_ins={"/sign-in", "/frame-sign-in"})
        self.addCleanup(self.foreign.close)

    def serve(self, page, steps, pages=None, redirects=None):
        """The web application with `page` at "/", whose page runs `steps` in order: pairs
        of a case and the link it hands to the desktop (or None). Each step starts only
        once the one before has reached the handler, and a bound's length later; the event
        is set once the last has."""
        expected = []
        doc_ids = set()
        answers = {}
        lock = threading.Lock()
        finished = threading.Event()

        def next_step(query):
            fields = dict(part.split("=", 1) for part in query.split("&"))
            doc_ids.add(fields["doc"])
            i = int(fields["i"])
            with lock:
                if i not in answers:
                    answers[i] = first_ask(i)
                return answers[i]

        def first_ask(i):
            if i > 0:
                previous = steps[i - 1][1]
                if previous is not None:
                    wait_for(lambda: previous in self.desktop.opened_urls(),
                             f"{steps[i - 1][0]} at the handler")
                else:
                    time.sleep(0.5)  # its chance to go wrong
                time.sleep(BOUND_S + 0.1)
            if i == len(steps):
                finished.set()
                return ""
            if steps[i][1] is not None:
                expected.append(steps[i][1])
            return steps[i][0]

        server = RecordingServer(dict(pages or {}, **{"/": page}), redirects=redirects,
                                 gates={"/next": next_step})
        self.addCleanup(server.close)
        return server, expected, doc_ids, finished

    def test_the_windows_own_refused_navigations_each_reach_the_handler_once(self):
        f = self.foreign.url
        closed = f"http://127.0.0.2:{free_port('127.0.0.2')}"
        steps = [
            ("timer", f"{f}/timer?x=1"),
            ("after_fetch", f"{f}/after-fetch"),
            ("meta_refresh", f"{f}/meta-refresh"),
            ("redirect", f"{f}/redirected"),
            ("file", None),
            ("script_form", f"{f}/script-form?q=1"),
            ("post_form", f"{f}/post-form"),
            ("data", None),
            ("mailto", "mailto:someone@elsewhere.test"),
            ("tel", "tel:+15555550100"),
            ("closed_port", f"{closed}/closed"),
            ("unresolvable", "http://unresolvable.invalid/nowhere"),
            ("sign_in", f"{f}/sign-in"),
        ]
        # A program hands over no more than the budget in a minute without a click: the
        # steps run in rounds, each in a program of its own.
        rounds = [[]]
        for step in steps:
            if sum(link is not None for _, link in rounds[-1]) == BUDGET:
                rounds.append([])
            rounds[-1].append(step)
        for round_steps in rounds:
            self.desktop = Desktop()
            self.addCleanup(self.desktop.close)
            server, expected, doc_ids, finished = self.serve(
                TOP_PAGE.format(foreign=f, closed=closed), round_steps,
                redirects={"/redirect-away": f"{f}/redirected"})
            self.desktop.start(server.url + "/")
            wait_for(finished.is_set, "every step's link at the handler", deadline=120)
            self.assertEqual(sorted(self.desktop.opened_urls()), sorted(expected))
            self.assertEqual(len(self.desktop.opened_urls()),
                             sum(link is not None for _, link in round_steps))
            self.assertEqual(len(doc_ids), 1)
            self.assertEqual(server.requested("/"), 1)
        # Script navigations leave (the handler learns whose they are from the answer).
        for path in ("/timer?x=1", "/after-fetch", "/meta-refresh", "/script-form?q=1",
                     "/post-form", "/sign-in"):
            self.assertEqual(self.foreign.requested(path), 1, path)

    def test_refused_navigations_of_frames_reach_nothing(self):
        f = self.foreign.url
        many = [f"/many?{i}" for i in range(40)]
        server, _, doc_ids, _ = self.serve(
            FRAMES_PAGE.format(foreign=f), [("sentinel", f"{f}/sentinel")],
            pages={path: page.format(foreign=f) for path, page in FRAME_PAGES.items()},
            redirects={"/frame-redirect": f"{f}/frame-302"})
        gate = server.gates["/next"]

        def after_the_frames(query):
            for path in ["/frame-src", "/frame-meta", "/frame-script", "/frame-form",
                         "/frame-302", "/frame-sign-in", *many]:
                wait_for(lambda: self.foreign.requested(path), f"the frame's {path}")
            wait_for(lambda: server.seen("/mailto-frame-done"), "the mail frame to stay")
            return gate(query)

        server.gates["/next"] = after_the_frames
        self.desktop.start(server.url + "/")
        wait_for(lambda: f"{f}/sentinel" in self.desktop.opened_urls(),
                 "the page's own navigation at the handler", deadline=90)
        # Had any frame's reached the handler, it would be there before the page's own.
        self.assertEqual(self.desktop.opened_urls(), [f"{f}/sentinel"])
        self.assertEqual(len(doc_ids), 1)
        self.assertEqual(server.requested("/"), 1)

    def test_fifty_windows_from_a_timer_hand_over_the_bound_and_a_click_still_goes_at_once(self):
        f = self.foreign.url
        server = RecordingServer({"/": CLICK_PAGE.format(foreign=f)})
        self.addCleanup(server.close)
        self.desktop.start(server.url + "/")
        done = wait_for(lambda: server.seen("/burst-done"), "the 50 windows")[0]
        burst_s = int(done.split("ms=", 1)[1]) / 1000
        allowed = 1 + int(burst_s / BOUND_S)

        click_the_page(server, over="/over-link")
        wait_for(lambda: f"{f}/clicked-link" in self.desktop.opened_urls(), "the clicked link")
        click_the_page(server, over="/over-form")
        wait_for(lambda: f"{f}/clicked-form" in self.desktop.opened_urls(), "the clicked form")

        popups = [u for u in self.desktop.opened_urls() if u.startswith(f"{f}/popup?")]
        self.assertGreaterEqual(len(popups), 1)
        self.assertLessEqual(len(popups), allowed)
        # A click is handed over at its decision: no request leaves for it.
        self.assertEqual(self.foreign.seen("/clicked"), [])
        said = [line for line in self.desktop.log_lines()
                if line.startswith("handle_blocked_navigation: ")]
        self.assertEqual(said, [
            "handle_blocked_navigation: more than one link a second without a click, "
            f"dropping {f}/popup?[redacted] and those that follow it"] * len(said))
        self.assertGreaterEqual(len(said), 1)
        self.assertLessEqual(len(said), allowed)


if __name__ == "__main__":
    unittest.main()
