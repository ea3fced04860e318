"""Things break on purpose: kills in the middle of saving, a full disk, a second start while
saving. After each, the note files are complete and nothing typed is lost.

QUILLORY_KILL_ROUNDS sets how many kills the kill test makes (a few by default; the long run
uses 200)."""

import os
import random
import re
import shlex
import subprocess
import time
import unittest

from harness import BIN, QuilloryTestCase, wait_until
from notegen import make_note


def squeeze(text):
    return "".join(text.split())


def note_words(data):
    """The text of a note file with all white space removed, for comparing versions."""
    body = data.split(b"\x00")[0].decode("latin-1")
    body = re.sub(r"\{\\(fonttbl|colortbl|stylesheet|\*)[^{}]*(\{[^{}]*\}[^{}]*)*\}", "", body)
    body = re.sub(r"\\'[0-9a-fA-F]{2}", "?", body)
    body = re.sub(r"\\u-?\d+ ?\??", "?", body)
    body = re.sub(r"\\[a-zA-Z]+-?\d* ?", "", body)
    return squeeze(body.replace("{", "").replace("}", ""))


class Kills(QuilloryTestCase):
    def test_a_kill_at_any_moment_leaves_a_complete_note(self):
        rounds = int(os.environ.get("QUILLORY_KILL_ROUNDS", "4"))
        rng = random.Random(int(os.environ.get("QUILLORY_KILL_SEED", "7")))
        data, text = make_note(5 * 1024 * 1024)
        self.home.write_note(1, data)
        expected = squeeze(text)
        for number in range(rounds):
            marker = f"K{number}x"
            self.start()
            self.activate()
            self.type(marker)
            typed = time.monotonic()
            # kill somewhere between just before the autosave and well after it
            time.sleep(4.5 + rng.random() * 2.5)
            self.kill()
            waited = time.monotonic() - typed
            with open(self.home.note_path(1), "rb") as f:
                words = note_words(f.read())
            self.assertIn(words, (expected, marker + expected), f"round {number}: the note file is broken")
            if waited > 6.8:
                self.assertEqual(words, marker + expected, f"round {number}: typed text lost {waited:.1f} s later")
            if words != expected:
                expected = words

    def test_typing_without_a_pause_is_on_disk_at_most_a_few_seconds_later(self):
        self.start()
        self.activate()
        # words typed one after the other with no 5 s pause, for 14 s, then a kill
        handed = []
        began = time.monotonic()
        number = 0
        while time.monotonic() - began < 14:
            word = f"w{number}z "
            self.type(word, delay=60)
            handed.append((word, time.monotonic()))
            number += 1
        self.kill()
        killed = time.monotonic()
        saved = self.note_text(1) if os.path.exists(self.home.note_path(1)) else ""
        # typed more than 5 s before the kill, plus time for the save itself: on disk
        due = [word.strip() for word, at in handed if killed - at > 6.8]
        self.assertTrue(due, "the typing was too slow to test anything")
        self.assertEqual(saved.split()[:len(due)], due)


class FullDisk(QuilloryTestCase):
    def start_with_file_size_limit(self, kilobytes):
        """Starts the program with a limit on the size of the files it writes: writes past the
        limit fail with "File too large", as on a full disk."""
        command = f"trap '' XFSZ; ulimit -S -f {kilobytes}; exec {shlex.quote(BIN)}"
        log = open(self.log_path, "ab")
        self.process = subprocess.Popen(["bash", "-c", command], env=self.env(), stdout=log, stderr=log)
        log.close()
        self.window = self.wait_window()

    def expect_a_failed_save_then_a_save_once_there_is_room(self, data, reason, make_room):
        """Types into note 1, whose file holds data, on a disk without room: the autosave fails
        with the system's reason, the old file stays whole and no temporary file is left; after
        make_room() the next change saves."""
        self.activate()
        self.type("NEWTEXT")
        wait_until(lambda: len(self.search_windows()) >= 2, 12, message="the error message")
        self.screenshot("full-disk-message")
        self.assertIn(f"Cannot save the note to {self.home.note_path(1)}. {reason}", self.log_text())
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertEqual([n for n in os.listdir(self.home.data_folder) if "sav1" in n and n != "quillory_sav1.rtf"],
                         [], "a temporary file was left behind")
        make_room()
        self.key("Return")
        self.activate()
        self.type("MORE")
        self.wait_note_contains(1, "MORE", timeout=12)
        with open(self.home.note_path(1), "rb") as f:
            self.assertIn("NEWTEXT", note_words(f.read()))

    def test_a_failed_save_keeps_the_old_file_and_succeeds_once_there_is_room(self):
        data, _ = make_note(80 * 1024, seed=3)
        self.home.write_note(1, data)
        self.start_with_file_size_limit(16)
        self.expect_a_failed_save_then_a_save_once_there_is_room(
            data, "File too large",
            lambda: subprocess.run(["prlimit", "--pid", str(self.process.pid), "--fsize=unlimited"], check=True))

    def test_a_full_file_system_keeps_the_old_file_and_saves_once_there_is_room(self):
        """The data folder on a small file system of its own, filled up while the program runs."""
        os.makedirs(self.home.data_folder, exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs", self.home.data_folder],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("mounting a small file system needs root: " + mounted.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", self.home.data_folder])
        data, _ = make_note(80 * 1024, seed=4)
        self.home.write_note(1, data)
        self.start()
        filler = os.path.join(self.home.data_folder, "filler")
        with open(filler, "wb") as f:
            space = os.statvfs(self.home.data_folder)
            f.write(b"\0" * max(0, space.f_bavail * space.f_frsize - 8192))
        self.expect_a_failed_save_then_a_save_once_there_is_room(data, "No space left on device",
                                                                  lambda: os.remove(filler))


class SecondStartWhileSaving(QuilloryTestCase):
    def test_one_writer_only(self):
        data, text = make_note(5 * 1024 * 1024, seed=5)
        self.home.write_note(1, data)
        self.start()
        self.activate()
        self.type("FIRST")
        time.sleep(4.9)  # the autosave is about to run
        self.assertEqual(self.launch_second(), 0)
        self.assertEqual(len(self.search_windows()), 1)
        self.terminate()
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(note_words(f.read()), "FIRST" + squeeze(text))


if __name__ == "__main__":
    unittest.main()
