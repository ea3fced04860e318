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

    def test_closing_while_the_note_cannot_be_written_offers_a_way_out(self):
        original = b"{\\rtf1\\ansi\\deff0 original words}"
        self.prepare_note(original)
        os.chmod(self.home.data_folder, 0o555)
        self.start_as_user()
        self.activate()
        self.type("WORDS TO KEEP")
        self.close_window()
        question = self.wait_question()
        self.screenshot("closing-with-a-note-that-cannot-be-written")
        # the question stays answerable: staying open keeps the window and its text
        self.key("Escape")
        wait_until(lambda: not self.other_windows(), 10, message="the question to close")
        self.assertIsNone(self.process.poll())
        self.close_window()
        self.wait_question()
        self.key("alt+k")  # Keep a copy and close
        self.assertEqual(self.wait_exit(), 0)
        copies = [n for n in os.listdir(self.home.root) if n.startswith("Quillory note 1, not saved ")]
        self.assertEqual(len(copies), 1, os.listdir(self.home.root))
        self.assertIn(self.home.root, question)
        with open(os.path.join(self.home.root, copies[0]), "rb") as f:
            self.assertIn(b"WORDS TO KEEP", f.read())
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(f.read(), original)

    def other_windows(self):
        return [w for w in self.search_windows(".*") if w != self.window]

    def wait_question(self):
        """Waits for the question about the unsaved note; returns what the log says it asked."""
        wait_until(self.other_windows, 12, message="the question about the unsaved note")
        wait_until(lambda: "The note could not be saved." in self.log_text(), 5, message="the question in the log")
        return self.log_text()


if __name__ == "__main__":
    unittest.main()
