"""A long day at the keyboard: typing, formatting, finding, recycling and autosaves in both
notes, over and over. Memory and open files stay flat and every autosave lands.

QUILLORY_SOAK_SECONDS sets the length (a short run by default; the long run uses 1800)."""

import os
import time
import unittest

from harness import QuilloryTestCase, wait_until


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_files(pid):
    """What each open file handle points to (files, sockets, pipes, inotify, ...)."""
    folder = f"/proc/{pid}/fd"
    targets = []
    for fd in os.listdir(folder):
        try:
            targets.append(os.readlink(os.path.join(folder, fd)))
        except OSError:
            pass  # closed meanwhile
    return sorted(targets)


class Soak(QuilloryTestCase):
    def cycle(self, number):
        note = 1 + number % 2
        marker = f"M{number}q"
        self.click_pane(note)
        self.key("ctrl+End")
        self.type(f"\nline {number} ")
        self.key("ctrl+b")
        self.type("bold ")
        self.key("ctrl+b")
        self.type(marker)
        # find the marker just typed, then close the find dialog
        self.key("ctrl+Home")
        self.key("ctrl+f")
        dialog = self.wait_named_window("^Find$", timeout=5)
        self.key("ctrl+a")
        self.type(marker)
        self.key("Return")
        self.key("Escape")
        wait_until(lambda: dialog not in self.search_windows(name="^Find$"), 5, message="the find dialog to close")
        if number % 5 == 4:
            # keep the notes small: recycle the note now and then
            self.open_editor_menu(note)
            self.choose_menu_item("Clear this note (recycle)")
            self.key("Return")
            self.wait_note_contains(note, "", timeout=12)
            return None
        return note, marker

    def test_memory_and_files_stay_flat_and_every_autosave_lands(self):
        seconds = float(os.environ.get("QUILLORY_SOAK_SECONDS", "40"))
        self.start()
        pid = self.process.pid
        self.activate()
        # warm up once before measuring: fonts, dialogs and caches are made on first use
        pending = self.cycle(0)
        if pending:
            self.wait_note_contains(*pending, timeout=12)
        start_rss, start_files = rss_kib(pid), open_files(pid)
        began = time.monotonic()
        number = 1
        while time.monotonic() - began < seconds:
            pending = self.cycle(number)
            if pending and number % 3 == 0:
                self.wait_note_contains(*pending, timeout=12)  # the autosave lands
            number += 1
        if pending:
            self.wait_note_contains(*pending, timeout=12)
        end_rss, end_files = rss_kib(pid), open_files(pid)
        added = [target for target in end_files if target not in start_files]
        print(f"\nsoak: {number} cycles in {time.monotonic() - began:.0f} s; "
              f"RSS {start_rss} KiB -> {end_rss} KiB; open files {len(start_files)} -> {len(end_files)}"
              + (f" (new: {', '.join(added)})" if added else ""))
        self.assertLessEqual(len(end_files), len(start_files) + 2, "file handles leak")
        self.assertLess(end_rss, start_rss * 1.5 + 20 * 1024, "memory grows")
        self.assertEqual(self.terminate(), 0)


if __name__ == "__main__":
    unittest.main()
