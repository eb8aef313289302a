"""What a page does stays with that page: the local asset host's name, events on their way
when the page leaves, a frame's sign-in, the bridge's answers and its bound on
subscriptions.

Every server is on loopback: the web application on 127.0.0.1 (or 127.0.0.2), other local
services and foreign hosts beside it. Pages report by requesting an address of their own
server, which the test waits for.
"""

import threading
import time
import unittest
import urllib.parse

from harness import Desktop, RecordingServer, wait_for

# Between two hand-overs that no click started the program waits a second.
BOUND_S = 1.0


def reported(server, path):
    """The query of the first request to `path` (decoded), or None."""
    seen = server.seen(path + "?")
    return urllib.parse.unquote(seen[0].split("?", 1)[1]) if seen else None


class PageConfinementTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def server(self, **options):
        server = RecordingServer(**options)
        self.addCleanup(server.close)
        return server

    def test_the_asset_hosts_name_is_a_foreign_host(self):
        # A local service on 127.0.0.1, reachable by the asset host's name (the engine
        # resolves every *.localhost to loopback), while the application is on 127.0.0.2.
        service = self.server(pages={"/": "<!doctype html><script>fetch('/ran')</script>"})
        targets = [f"http://kelvorin-shell.localhost:{service.port}/",
                   f"http://anything.kelvorin-shell.localhost:{service.port}/"]
        go = [threading.Event() for _ in targets]

        def next_target(query):
            i = int(query)
            if i == len(targets):
                return ""
            go[i].wait(60)
            return targets[i]

        app = self.server(host="127.0.0.2", gates={"/next": next_target}, pages={"/": """
            <!doctype html><title>app</title><script>
            // A navigation that goes ahead stops the page's requests in flight, even one the
            // program then stops: the page asks again.
            async function next(i) {
              for (;;) {
                try {
                  return await (await fetch('/next?' + i)).text();
                } catch (e) {
                  await new Promise(r => setTimeout(r, 100));
                }
              }
            }
            (async () => {
              for (let i = 0; ; i++) {
                const target = await next(i);
                if (!target) break;
                location.href = target;
              }
            })();
            </script>"""})
        self.desktop.start(app.url + "/")
        for i, target in enumerate(targets):
            go[i].set()
            wait_for(lambda: target in self.desktop.opened_urls(), f"{target} at the handler")
            if i + 1 < len(targets):
                # The next goes only once the bound lets another link go without a click.
                threading.Event().wait(BOUND_S + 0.2)
        wait_for(lambda: app.requested(f"/next?{len(targets)}"), "the page to stay")
        self.assertEqual(self.desktop.opened_urls(), targets)
        self.assertEqual(service.requested("/ran"), 0)
        self.assertEqual(app.requested("/"), 1)

    def test_events_on_their_way_reach_no_page_after_the_one_that_listened(self):
        # Page A listens to "x", emits 32 events of 512 KiB and leaves for page B, on
        # another origin, which never listens to "x". B then sends itself an event of its
        # own: the shell's scripts reach a page in the order sent, so once B has it, every
        # event of A's that was on its way has arrived too.
        rounds = 3
        other = self.server(pages={"/b": """<!doctype html><title>b</title><script>
            let strays = 0;
            document.addEventListener('kelvorin-bridge:event', event => {
              if (JSON.parse(event.detail).event === 'x') strays++;
            });
            const round = Number(location.search.slice(1));
            const B = window.__KELVORIN_BRIDGE__;
            B.listen('b-own', async () => {
              await fetch('/b-report?' + round + '=' + strays);
              if (round + 1 < ROUNDS) location.href = APP + '/?' + (round + 1);
            }).then(() => B.emit('b-own', null));
            </script>""".replace("ROUNDS", str(rounds))})
        app = self.server(pages={"/": """<!doctype html><title>a</title><script>
            const B = window.__KELVORIN_BRIDGE__;
            const round = Number(location.search.slice(1));
            const big = 'y'.repeat(512 * 1024);
            let heard = 0;
            B.listen('x', () => { heard++; }).then(() => {
              for (let i = 0; i < 32; i++) B.emit('x', big);
              // Leaves once its first events arrive, with the rest still on their way.
              const leave = setInterval(() => {
                if (heard < 2) return;
                clearInterval(leave);
                location.href = 'OTHER/b?' + round;
              }, 1);
            });
            </script>""".replace("OTHER", other.url)})
        other.pages["/b"] = other.pages["/b"].replace("APP", repr(app.url))
        self.desktop.start(app.url + "/")
        for i in range(rounds):
            wait_for(lambda: other.seen(f"/b-report?{i}="), f"page B's report of round {i}",
                     deadline=60)
        self.assertEqual([other.seen(f"/b-report?{i}=")[0] for i in range(rounds)],
                         [f"/b-report?{i}=0" for i in range(rounds)])

    def test_a_frames_refused_sign_in_hands_no_later_navigation_of_the_window_over(self):
        # A frame of the page meets a foreign host's 401; later the window's own navigation
        # to that host, which no click asked for, is superseded before the host answered:
        # neither reaches the handler. The last step's link does, a bound's length later.
        foreign = self.server(host="127.0.0.2", sign_ins={"/frame-sign-in"})
        slow = threading.Event()
        self.addCleanup(slow.set)
        foreign.gates["/slow"] = lambda query: (slow.wait(60), "")[1]

        def frame_done(query):
            # A frame whose sign-in was cancelled has no load event: its request at the
            # host, and time for the host's answer to reach the program.
            wait_for(lambda: foreign.requested("/frame-sign-in"), "the frame's request")
            time.sleep(0.5)
            return "ok"

        app = self.server(gates={"/frame-done": frame_done}, pages={
            "/": f"""<!doctype html><title>app</title>
            <iframe src="{foreign.url}/frame-sign-in"></iframe><script>
            fetch('/frame-done').then(() => {{
              location.href = '{foreign.url}/slow';
              setTimeout(() => {{ location.href = '/after'; }}, 300);
            }});
            </script>""",
            "/after": f"""<!doctype html><title>after</title><script>
            fetch('/after-ran');
            setTimeout(() => {{ location.href = '{foreign.url}/sentinel'; }},
                       {int((BOUND_S + 0.5) * 1000)});
            </script>"""})
        self.desktop.start(app.url + "/")
        wait_for(lambda: app.requested("/after-ran"), "the page the window went on to")
        wait_for(lambda: f"{foreign.url}/sentinel" in self.desktop.opened_urls(),
                 "the last step's link at the handler")
        self.assertEqual(foreign.requested("/slow"), 1)
        self.assertEqual(self.desktop.opened_urls(), [f"{foreign.url}/sentinel"])

    def test_every_call_is_answered_and_a_pages_subscriptions_are_bounded(self):
        # [case, the page's script resolving to what it reports, the report]
        cases = [
            ("cut_text",
             "new Promise(resolve => B.listen('cut', resolve)"
             ".then(() => B.emit('cut', { t: '\\u{1F600}'.slice(0, 1) + '|' })))"
             ".then(payload => payload.t)",
             "\ufffd|"),
            ("cut_text_in_an_event_name",
             "B.emit('\\u{1F600}'.slice(0, 1), 1).then(() => 'answered')",
             "answered"),
            ("longest_event_name", "B.listen('e'.repeat(256), () => {}).then(() => 'listening')",
             "listening"),
            ("event_name_too_long",
             "B.listen('e'.repeat(257), () => {}).then(() => 'listening', e => e.message)",
             "command plugin:event|listen refused: the event name is longer than 256 bytes"),
            ("a_megabyte_of_event_name",
             "B.listen('e'.repeat(1000000), () => {}).then(() => 'listening', e => e.message)",
             "command plugin:event|listen refused: the event name is longer than 256 bytes"),
            # The cases before hold two subscriptions.
            ("two_subscriptions_too_many",
             "Promise.all(Array.from({ length: 1024 }, (_, i) => "
             "B.listen('n' + i, () => {}).then(() => 'ok', e => e.message)))"
             ".then(all => all.slice(1021).join(' / '))",
             "ok / command plugin:event|listen refused: the page holds 1024 subscriptions already"
             " / command plugin:event|listen refused: the page holds 1024 subscriptions already"),
        ]
        script = "\n".join(
            f"await report('{name}', (async () => {body})());" for name, body, _ in cases)
        app = self.server(pages={"/": f"""<!doctype html><meta charset=utf-8><script>
            const B = window.__KELVORIN_BRIDGE__;
            const report = (name, promise) => promise.then(
                value => fetch('/report-' + name + '?' + encodeURIComponent(value)));
            (async () => {{ {script} }})();
            </script>"""})
        self.desktop.start(app.url + "/")
        for name, _, expected in cases:
            value = wait_for(lambda: reported(app, f"/report-{name}"), f"the report of {name}")
            self.assertEqual(value, expected, name)


if __name__ == "__main__":
    unittest.main()
