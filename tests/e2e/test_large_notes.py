"""A long note stays quick to work with: it opens with the caret where it was left, and its
window can be resized by dragging its corner with the text drawn right afterwards."""

import os
import subprocess
import unittest

from harness import ARTIFACTS, QuilloryTestCase, wait_until
from notegen import make_note

LAST_LINE = b"zebra crossing at the very end"


class LargeNote(QuilloryTestCase):
    def pane_shot(self, name):
        """A screenshot of the upper pane (inside its frame), once it stays the same."""
        x, y, width, height = self.geometry()
        crop = f"{width - 40}x{round(height * 0.45) - 40}+{x + 20}+{y + 20}"
        path = os.path.join(ARTIFACTS, name + ".png")
        os.makedirs(ARTIFACTS, exist_ok=True)
        previous = [None]

        def settled():
            self.x.run(["import", "-window", "root", "-crop", crop, "+repage", path], check=False)
            with open(path, "rb") as f:
                data = f.read()
            same = data == previous[0]
            previous[0] = data
            return same
        wait_until(settled, 30, interval=0.5, message="a steady pane")
        return path

    def differing_pixels(self, a, b):
        """Pixels that differ between two shots of the same size, the text of the second allowed to
        stand up to a line higher or lower (where the view ends is a matter of scrolling)."""
        size = subprocess.run(["identify", "-format", "%w %h", a], capture_output=True, text=True).stdout.split()
        width, height = int(size[0]), int(size[1]) - 40
        counts = []
        for shift in range(41):
            done = subprocess.run(["compare", "-metric", "AE", "(", a, "-crop", f"{width}x{height}+0+20", "+repage", ")",
                                   "(", b, "-crop", f"{width}x{height}+0+{shift}", "+repage", ")", "null:"],
                                  capture_output=True, text=True)
            counts.append(int(float(done.stderr.split()[0])))
        return min(counts)

    def show_end(self):
        # From the top to the end: the view then ends with the note's last line at the bottom.
        self.activate()
        self.key("ctrl+Home")
        self.key("ctrl+End")

    def test_a_5_mb_note_opens_at_its_end_and_resizes_by_its_corner(self):
        data, _ = make_note(5 * 1024 * 1024, seed=9)
        data = data.rstrip(b"\x00\r\n").rstrip(b"}") + b"\\par " + LAST_LINE + b"\\par\r\n}"
        self.home.write_note(1, data)

        # Left with the caret at the end, as a person leaves a long note they add to.
        self.start()
        self.click_pane(1)
        self.key("ctrl+End")
        self.close_window()
        self.assertEqual(self.wait_exit(timeout=60), 0)

        self.start()
        self.activate()
        self.type("!")  # typed at the restored caret: the end of the note
        wait_until(lambda: LAST_LINE + b"!" in self.read_note(), 30, message="the autosave")
        self.window = self.wait_window()  # still running, and its window as it is now

        # The window's bottom-right corner dragged in and out again by the window manager's grip.
        fx, fy, fw, fh = self.frame_geometry()
        before = self.geometry()[2:]
        self.drag((fx + fw - 3, fy + fh - 3), (-150, -80), steps=12)
        wait_until(lambda: self.geometry()[2:] == (before[0] - 150, before[1] - 80), 10, message="the smaller size")
        fx, fy, fw, fh = self.frame_geometry()
        self.drag((fx + fw - 3, fy + fh - 3), (90, 40), steps=12)
        wait_until(lambda: self.geometry()[2:] == (before[0] - 60, before[1] - 40), 10, message="the final size")
        self.show_end()
        ours = self.pane_shot("large-note-resized")
        self.close_window()
        self.assertEqual(self.wait_exit(timeout=60), 0)

        # The same note at the same size drawn by Qt's own layout is the reference.
        self.start(env=self.env(QUILLORY_TEXT_LAYOUT="qt"))
        wait_until(lambda: self.geometry()[2:] == (before[0] - 60, before[1] - 40), 10, message="the restored size")
        self.show_end()
        reference = self.pane_shot("large-note-reference")
        # The blinking caret may be drawn in one and not the other.
        self.assertLess(self.differing_pixels(ours, reference), 120,
                        "the resized pane does not show what Qt's layout shows")
        self.close_window()
        self.assertEqual(self.wait_exit(timeout=60), 0)

    def read_note(self):
        with open(self.home.note_path(1), "rb") as f:
            return f.read()


if __name__ == "__main__":
    unittest.main()
