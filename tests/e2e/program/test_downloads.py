"""Downloads that a page offers: none is saved, no file of the user's changes, the page stays.

The user's home folder and download folder both hold files of the names the page's
downloads suggest, one of them a symbolic link to a file elsewhere in the home folder.
One page runs every row of the table in turn, in one document; after each row the
program has said one line, and nothing of the user's has changed.
"""

import hashlib
import os
import pathlib
import re
import threading
import unittest

from harness import Desktop, RecordingServer, click_the_page, wait_for

# What the page does for each row, with the helpers below; a row marked clicked puts a
# link over the whole page, which the user clicks.
PAGE = """<!doctype html><title>app</title><body style="margin:0"><script>
  const doc = Math.random().toString(36).slice(2);
  const LOCALHOST = '{localhost}';
  // Made here, so that only what a download would save holds them, not the page.
  const BYTES = ['{bytes_head}', '{bytes_tail}'].join('-');
  function blob(text) {{ return URL.createObjectURL(new Blob([text])); }}
  function link(href, name, i) {{
    const a = document.createElement('a');
    a.href = href;
    if (name) a.download = name;
    a.textContent = 'download';
    a.style = 'position:fixed;inset:0;display:block;background:#cde';
    a.addEventListener('mousemove', () => fetch('/over-' + i + '.'), {{once: true}});
    a.addEventListener('click', () => setTimeout(() => a.remove(), 0));
    document.body.append(a);
    return a;
  }}
  function form(action) {{
    const f = document.createElement('form');
    f.method = 'POST';
    f.action = action;
    f.innerHTML = '<input name=q value=1>';
    document.body.append(f);
    f.submit();
  }}
  function frame(src) {{
    const f = document.createElement('iframe');
    f.src = src;
    document.body.append(f);
  }}
  const rows = {{ {rows} }};
  async function next(i) {{
    for (;;) {{
      try {{
        return await (await fetch('/next?doc=' + doc + '&i=' + i)).text();
      }} catch (e) {{  // a navigation that goes ahead stops the page's requests
        await new Promise(r => setTimeout(r, 100));
      }}
    }}
  }}
  (async () => {{
    for (let i = 0; ; i++) {{
      const row = await next(i);
      if (!row) break;
      rows[row](i);
    }}
  }})();
</script>"""

SERVER_BYTES = b"SERVER-BYTES-7d1f"
PAGE_BYTES = "PAGE-BYTES-52ac"
MARKERS = (SERVER_BYTES, PAGE_BYTES.encode())
NOT_SAVED = " not saved; the program saves no downloads"
NAMES = ("report.txt", "notes.txt", "link.txt", "data.bin")


def attachment(name):
    return ({"Content-Type": "text/plain", "Content-Disposition": f'attachment; filename="{name}"'},
            SERVER_BYTES)


# name: (what the page does, clicked by the user, the address in its line as a pattern or
# None when no line is said, the suggested name or None)
ROWS = {
    "attachment_by_script_navigation": (
        "() => { location.href = '/attach/report.txt'; }", False, "{app}/attach/report.txt",
        "report.txt"),
    "attachment_by_a_clicked_link": (
        "i => link('/attach/report.txt', '', i)", True, "{app}/attach/report.txt", "report.txt"),
    "attachment_by_a_form": (
        "() => form('/attach/report.txt')", False, "{app}/attach/report.txt", "report.txt"),
    "download_attribute_same_host_by_script": (
        "i => link('/plain', 'notes.txt', i).click()", False, "{app}/plain", "notes.txt"),
    "download_attribute_same_host_clicked": (
        "i => link('/plain', 'notes.txt', i)", True, "{app}/plain", "notes.txt"),
    # The user's notes.txt is there: a download would overwrite it in place.
    "blob_by_script_over_a_users_file": (
        "i => link(blob(BYTES), 'notes.txt', i).click()", False,
        "blob:{app}/[0-9a-f-]{{36}}", "notes.txt"),
    "blob_clicked": (
        "i => link(blob(BYTES), 'notes.txt', i)", True, "blob:{app}/[0-9a-f-]{{36}}",
        "notes.txt"),
    # The program opens no data: address: the link is refused as a navigation before the
    # engine could make a download of it, and so says nothing.
    "data_address_by_script": (
        "i => link('data:text/plain,' + BYTES, 'notes.txt', i).click()", False, None, None),
    "attachment_in_a_frame": (
        "() => frame('/attach/report.txt?frame=1')", False,
        "{app}/attach/report.txt\\?\\[redacted\\]", "report.txt"),
    "attachment_in_a_cross_origin_localhost_frame": (
        "() => frame(LOCALHOST + '/attach/report.txt')", False,
        "{localhost}/attach/report.txt", "report.txt"),
    "a_type_the_view_cannot_show": (
        "() => { location.href = '/octet/data.bin'; }", False, "{app}/octet/data.bin", None),
    # link.txt is a symbolic link to a file elsewhere in the home folder.
    "symbolic_link_by_a_blob": (
        "i => link(blob(BYTES), 'link.txt', i).click()", False,
        "blob:{app}/[0-9a-f-]{{36}}", "link.txt"),
    "symbolic_link_by_the_server": (
        "() => { location.href = '/attach/link.txt'; }", False, "{app}/attach/link.txt",
        "link.txt"),
}


def snapshot(top):
    """Everything below `top`: path -> what a change to it would change."""
    found = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = pathlib.Path(folder) / name
            info = path.lstat()
            if path.is_symlink():
                found[path] = ("link", os.readlink(path))
            elif path.is_dir():
                found[path] = ("dir", info.st_mode, info.st_ino)
            else:
                found[path] = ("file", info.st_mode, info.st_ino, info.st_mtime_ns,
                               hashlib.sha256(path.read_bytes()).hexdigest())
    return found


def traces(top):
    """The paths below `top` that a download would leave: a file named after one of the
    suggested names (a partial file too), or one whose bytes hold a download's."""
    found = []
    for folder, _, files in os.walk(top):
        for name in files:
            path = pathlib.Path(folder) / name
            try:
                data = path.read_bytes() if not path.is_symlink() else b""
            except OSError:
                continue
            if name.startswith(NAMES) or any(m in data for m in MARKERS):
                found.append(str(path))
    return sorted(found)


class DownloadsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.home = pathlib.Path(self.desktop.env["HOME"])
        self.tmp = self.desktop.root / "tmp"
        self.tmp.mkdir(mode=0o700)
        (self.home / "keep").mkdir()
        (self.home / "keep" / "target.txt").write_text("the user's target\n")
        for folder in (self.home, self.home / "Downloads"):
            folder.mkdir(exist_ok=True)
            for name in ("report.txt", "notes.txt", "data.bin"):  # link.txt: below
                (folder / name).write_text(f"the user's {name}\n")
                (folder / name).chmod(0o640)
            (folder / "link.txt").symlink_to(self.home / "keep" / "target.txt")

    def run_table(self):
        lock = threading.Lock()
        released = {}
        doc_ids = set()
        names = list(ROWS)
        finished = threading.Event()

        def release(i):
            with lock:
                released.setdefault(i, threading.Event()).set()

        def next_row(query):
            fields = dict(part.split("=", 1) for part in query.split("&"))
            i = int(fields["i"])
            with lock:
                doc_ids.add(fields["doc"])
                event = released.setdefault(i, threading.Event())
            if not event.wait(120):
                raise TimeoutError(f"row {i} never came")
            if i < len(names):
                return names[i]
            finished.set()
            return ""

        server = RecordingServer(
            gates={"/next": next_row},
            responses={"/attach/report.txt": attachment("report.txt"),
                       "/attach/link.txt": attachment("link.txt"),
                       "/plain": ({"Content-Type": "text/plain"}, SERVER_BYTES),
                       "/octet/data.bin": ({"Content-Type": "application/octet-stream"},
                                           SERVER_BYTES)})
        self.addCleanup(server.close)
        app = server.url
        localhost = f"http://localhost:{server.port}"
        head, tail = PAGE_BYTES.rsplit("-", 1)
        rows = ", ".join(f"{name}: {action}" for name, (action, *_) in ROWS.items())
        server.pages["/"] = PAGE.format(localhost=localhost, bytes_head=head, bytes_tail=tail,
                                        rows=rows)

        users = snapshot(self.home)
        left = traces(self.desktop.root)  # the user's own files
        self.desktop.start(app + "/", extra_env={"TMPDIR": str(self.tmp)})
        expected = []
        for i, (name, (_, clicked, address, suggested)) in enumerate(ROWS.items()):
            release(i)
            if clicked:
                click_the_page(server, over=f"/over-{i}.")
            if address is None:
                # A line said late shows at the end.
                wait_for(lambda: any(r.endswith(f"&i={i + 1}") for r in server.seen("/next?")),
                         f"the page after {name}")
            else:
                said = f'"{suggested}" from ' if suggested else ""
                expected.append("^" + re.escape(f"refused_download: {said}") +
                                address.format(app=re.escape(app),
                                               localhost=re.escape(localhost)) +
                                re.escape(NOT_SAVED) + "$")
                wait_for(lambda: len(self.refused_lines()) >= len(expected),
                         f"the line of {name}")
                self.assertRegex(self.refused_lines()[len(expected) - 1], expected[-1], name)
            self.assertEqual(snapshot(self.home), users, name)
            self.assertEqual(traces(self.desktop.root), left, name)
        release(len(ROWS))
        wait_for(finished.is_set, "the page at the end of the table")

        # One line for each row, one document all along, and nothing written late.
        lines = self.refused_lines()
        self.assertEqual(len(lines), len(expected), lines)
        for line, pattern in zip(lines, expected):
            self.assertRegex(line, pattern)
        self.assertEqual(len(doc_ids), 1)
        self.assertEqual(server.requested("/"), 1)
        self.assertEqual(snapshot(self.home), users)
        self.assertEqual(traces(self.desktop.root), left)
        self.assertEqual(self.desktop.opened_urls(), [])

    def refused_lines(self):
        return [line for line in self.desktop.log_lines()
                if line.startswith("refused_download: ")]

    def test_no_download_touches_the_home_folder_as_download_folder(self):
        # Without user-dirs.dirs the engine's download folder is the home folder.
        self.run_table()

    def test_no_download_touches_the_xdg_download_folder(self):
        (pathlib.Path(self.desktop.env["XDG_CONFIG_HOME"]) / "user-dirs.dirs").write_text(
            'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.run_table()


if __name__ == "__main__":
    unittest.main()
