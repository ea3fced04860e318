"""A read-only note file or data folder: the user is told, the old file stays, the pane keeps
its changes, and once the file is writable again the next save succeeds. Run as an ordinary
user (root ignores permissions): as root the test runs the program as "nobody"."""

import os
import pwd
import shutil
import stat
import subprocess
import unittest

from harness import BIN, QuilloryTestCase, wait_until


class ReadOnly(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.prefix = []
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                self.skipTest("setpriv is needed to run the program as an ordinary user")
            nobody = pwd.getpwnam("nobody")
            self.prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"]
            os.chmod(self.home.root, 0o755)
            for folder, _, files in os.walk(self.home.root):
                os.chown(folder, nobody.pw_uid, nobody.pw_gid)
                for name in files:
                    os.chown(os.path.join(folder, name), nobody.pw_uid, nobody.pw_gid)
            self.owner = (nobody.pw_uid, nobody.pw_gid)
        else:
            self.owner = (os.getuid(), os.getgid())

    def start_as_user(self):
        log = open(self.log_path, "ab")
        self.process = subprocess.Popen(self.prefix + [BIN], env=self.env(), stdout=log, stderr=log)
        log.close()
        self.window = self.wait_window()

    def prepare_note(self, content):
        self.home.write_note(1, content)
        for path in (os.path.dirname(self.home.data_folder), self.home.data_folder, self.home.note_path(1)):
            os.chown(path, *self.owner)

    def check_refused_then_saved(self, make_writable):
        original = b"{\\rtf1\\ansi\\deff0 original words}"
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(f.read(), original)
        self.start_as_user()
        self.activate()
        self.type("NEW ")
        wait_until(lambda: len(self.search_windows()) >= 2, 12, message="the error message")
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(f.read(), original)
        make_writable()
        self.key("Return")
        self.activate()
        self.type("AGAIN ")
        self.wait_note_contains(1, "AGAIN", timeout=12)
        self.assertIn("NEW", self.note_text(1))

    def test_read_only_note_file(self):
        self.prepare_note(b"{\\rtf1\\ansi\\deff0 original words}")
        os.chmod(self.home.note_path(1), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.check_refused_then_saved(lambda: os.chmod(self.home.note_path(1), 0o644))

    def test_read_only_data_folder(self):
        self.prepare_note(b"{\\rtf1\\ansi\\deff0 original words}")
        os.chmod(self.home.data_folder, 0o555)
        self.check_refused_then_saved(lambda: os.chmod(self.home.data_folder, 0o700))


if __name__ == "__main__":
    unittest.main()
