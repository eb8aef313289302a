"""What the program writes is the user's alone: website data, cache and log."""

import os
import pathlib
import stat
import unittest

from harness import APP_ID, Desktop, RecordingServer, wait_for

# A page that leaves something in every store: a lasting cookie, local storage and a
# response the cache may keep.
STORING_PAGE = """<!doctype html><title>app</title><p>web application</p><script>
  document.cookie = 'kept=1; max-age=3600; path=/';
  localStorage.setItem('kept', '1');
  fetch('/stored');
</script>"""


class PrivateFilesTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.server = RecordingServer({"/": STORING_PAGE})
        self.addCleanup(self.server.close)

    def app_folder(self, variable):
        return pathlib.Path(self.desktop.env[variable]) / APP_ID

    def app_folders(self):
        return [self.app_folder(v) for v in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")]

    def modes_below(self, top):
        """Path -> st_mode of `top` and of everything below it. The program runs meanwhile:
        a file that goes between the listing and its look (a database's journal) is left
        out, as it no longer exists."""
        modes = {top: top.lstat().st_mode}
        for folder, dirs, files in os.walk(top):
            for name in dirs + files:
                path = pathlib.Path(folder) / name
                try:
                    modes[path] = path.lstat().st_mode
                except FileNotFoundError:
                    continue
        return modes

    def assert_private(self, top):
        open_to_others = {}
        for path, kind in self.modes_below(top).items():
            mode = stat.S_IMODE(kind)
            wanted = 0o700 if stat.S_ISDIR(kind) else 0o600
            if (stat.S_ISDIR(kind) or stat.S_ISREG(kind)) and mode != wanted:
                open_to_others[str(path)] = oct(mode)
        self.assertEqual(open_to_others, {})

    def test_website_data_cache_and_log_are_the_users_alone(self):
        # Started with no umask at all, so that every mode comes from the program.
        self.desktop.start(self.server.url + "/", umask=0)
        wait_for(lambda: self.server.seen("/stored"), "the page's request")
        data, cache, state = self.app_folders()
        wait_for(lambda: (data / "cookies.sqlite").exists(), "the cookie database")
        wait_for(lambda: any(p.is_file() for p in cache.rglob("*")), "a file in the cache")
        wait_for(lambda: (state / "deep-link.log").exists(), "the log")
        for top in (data, cache, state):
            self.assert_private(top)

    def test_folders_an_earlier_version_left_open_are_closed(self):
        data, cache, state = self.app_folders()
        others = [data.parent / "someone-elses", cache.parent / "someone-elses"]
        for folder in [data, cache, state] + others:
            folder.mkdir(parents=True, exist_ok=True)
            folder.chmod(0o755)
        log = state / "deep-link.log"
        log.write_text("[1] from an earlier version\n")
        log.chmod(0o644)

        self.desktop.start(self.server.url + "/")
        wait_for(lambda: len(self.desktop.log_lines()) >= 2, "a new log line")
        wait_for(lambda: (data / "cookies.sqlite").exists(), "the cookie database")
        for folder in (data, cache, state):
            self.assertEqual(oct(stat.S_IMODE(folder.stat().st_mode)), oct(0o700), folder)
        self.assertEqual(oct(stat.S_IMODE(log.stat().st_mode)), oct(0o600))
        self.assertEqual(self.desktop.log_lines()[0], "from an earlier version")
        # The user's folders around them are left as they are.
        for folder in others:
            self.assertEqual(oct(stat.S_IMODE(folder.stat().st_mode)), oct(0o755), folder)

    def test_a_link_handed_to_the_default_handler_keeps_the_users_umask(self):
        page = """<!doctype html><a id="web" href="http://elsewhere.test/page">x</a>
          <script>setTimeout(function () { document.getElementById('web').click(); }, 300);
          </script>"""
        self.server.pages["/"] = page
        self.desktop.start(self.server.url + "/", umask=0o027)
        wait_for(lambda: self.desktop.opened_urls(), "the link at the handler")
        self.assertEqual(self.desktop.opened_umasks.read_text().split(), ["0027"])


if __name__ == "__main__":
    unittest.main()
