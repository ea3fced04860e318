"""The note looks the same after a restart: bold, italic, bullets, a size change, a new
default font and pasted HTML, shown pixel for pixel the same before and after."""

import os
import subprocess
import time
import unittest

from harness import ARTIFACTS, QuilloryTestCase, wait_until

# Places inside the settings dialog's client area (group corner + control corner + a few pixels).
SET_DEFAULT_FONT = (253 + 29 + 84, 13 + 31 + 12)
SETTINGS_OK = (277 + 37, 515 + 16)

PASTED_HTML = (
    "<html><body>"
    "<h1>Shopping</h1>"
    "<p>Take <span style=\"font-size:20px; color:#c00000\">red twenty pixels</span>"
    " and <b>bold</b> <i>italic</i> <span style=\"letter-spacing:6px\">spaced out</span></p>"
    "<h3>Later</h3>"
    "</body></html>"
)


class RestartLooksTheSame(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.clipboard = None
        self.other = None

    def tearDown(self):
        for process in (self.clipboard, self.other):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()
        super().tearDown()

    def put_html_on_clipboard(self, html):
        """Offers HTML on the clipboard as a web browser's Copy does; xclip keeps serving it."""
        path = os.path.join(self.home.root, "copied.html")
        with open(path, "w") as f:
            f.write(html)
        self.clipboard = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "text/html", "-i", path],
                                          env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: "text/html" in self.x.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                                                     check=False), 5, message="HTML on the clipboard")

    def another_window(self):
        """A small window of another program in the screen's corner, away from Quillory."""
        if self.other is None:
            self.other = subprocess.Popen(["xmessage", "-geometry", "+5+5", "elsewhere"], env=self.x.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return wait_until(lambda: self.x.run(["xdotool", "search", "--onlyvisible", "--class", "xmessage"],
                                             check=False).split(), 5, message="xmessage")[0]

    def panes_shot(self, name):
        """The window's client area while another window is active: no caret, no focus frame."""
        self.activate(self.another_window())
        time.sleep(0.5)  # the caret's last blink and the repaint after deactivation
        x, y, width, height = self.geometry()
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        self.x.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", path])
        return path

    def pixels_differing(self, first, second):
        result = subprocess.run(["compare", "-metric", "AE", first, second,
                                 os.path.join(ARTIFACTS, "restart-difference.png")],
                                capture_output=True, text=True)
        return int(float(result.stderr.split()[0]))

    def set_default_font(self, family):
        self.click_pane(1, button=3)
        self.wait_popup_menu()
        self.key("Up", "Up", "Up", "Up", "Up", "Return")  # from the end: Close, About, Help, Backup, Settings
        settings = self.wait_named_window("^Quillory Settings$")
        self.click(*SET_DEFAULT_FONT, window=settings)
        fonts = self.wait_named_window("^Font$")
        self.activate(fonts)
        self.type(family)  # the family field takes the typed name and picks it in the list
        self.key("Return")
        wait_until(lambda: not self.search_windows("^Font$"), 5, message="the font dialog to close")
        self.click(*SETTINGS_OK, window=settings)
        wait_until(lambda: not self.search_windows("^Quillory Settings$"), 5, message="the settings to close")

    def test_both_notes_look_the_same_after_a_restart(self):
        self.start()
        self.activate()
        # The upper note: styles typed, bullets, and a line made larger.
        self.type("Plain words, ")
        self.key("ctrl+b")
        self.type("bold")
        self.key("ctrl+b")
        self.type(" and ")
        self.key("ctrl+i")
        self.type("italic")
        self.key("ctrl+i")
        self.key("Return", "alt+b")
        self.type("first bullet\nsecond bullet\n")
        self.key("alt+b")
        self.type("Larger line")
        self.key("shift+Home", "alt+equal", "alt+equal", "alt+equal", "End")

        # A new default font; then the lower note, typed in it, and a web page's HTML pasted.
        self.set_default_font("DejaVu Serif")
        self.activate()
        self.click_pane(2)
        self.type("Typed in the new default font\n")
        self.put_html_on_clipboard(PASTED_HTML)
        self.key("ctrl+v")
        wait_until(lambda: self.process.poll() is None, 1)
        before = self.panes_shot("restart-before")

        self.activate()
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.start()
        after = self.panes_shot("restart-after")
        self.assertEqual(self.pixels_differing(before, after), 0,
                         "the panes differ after the restart: see restart-difference.png")
        # What was pasted is in the note file in the note's own terms: 20 px is 15 points
        # (\fs30), the heading twice the 10 point default font (\fs40).
        with open(self.home.note_path(2), "rb") as f:
            rtf = f.read()
        self.assertIn(b"red twenty pixels", rtf)
        self.assertRegex(rtf, rb"\\fs30(\\[a-z]+-?\d*)* ?red twenty pixels")
        self.assertRegex(rtf, rb"\\fs40(\\[a-z]+-?\d*)* ?Shopping")


if __name__ == "__main__":
    unittest.main()
