"""A selected address opened from the note's menu: web and mail addresses reach the desktop's
opener; a selection that only looks like a web address but names a local file or another
scheme is not handed on, and the user is told so."""

import os
import shutil
import time
import unittest

from harness import FakeOpener, QuilloryTestCase, wait_until


class OpenSelectedAddress(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.opener = FakeOpener(self.home.root)
        self.start(env=self.opener.env(self.env()))
        self.activate()

    def select_all_and_choose(self, text, caption):
        self.key("ctrl+a", "BackSpace")
        self.type(text)
        self.key("ctrl+a")
        self.open_editor_menu(1)
        hidden = {"Send email": "Open URL", "Open URL": "Send email"}[caption]
        self.choose_menu_item(caption, unavailable=(hidden, "Replace"))

    def test_addresses_reach_the_opener_and_disguised_local_targets_do_not(self):
        # Each refused selection is followed by an address that is opened, so a refused one
        # that slipped through would show up in the record before it.
        cases = [
            ("https://example.org/notes?a=1", "Open URL", "https://example.org/notes?a=1"),
            ("http:///etc/passwd", "Open URL", None),
            ("file://www.example.org/etc/passwd", "Open URL", None),
            ("javascript:www.example.org", "Open URL", None),
            ("\"www.example.org/x\"", "Open URL", "http://www.example.org/x"),
            ("someone@example.org", "Send email", "mailto:someone@example.org"),
        ]
        expected = []
        for text, caption, opened in cases:
            with self.subTest(text=text):
                self.select_all_and_choose(text, caption)
                if opened is None:
                    # Nothing opened, and the user is told so: a message box beside the window.
                    wait_until(lambda: len(self.search_windows()) >= 2, 10, message="the message")
                    self.screenshot("links-not-opened")
                    self.key("Return")
                    wait_until(lambda: len(self.search_windows()) == 1, 10, message="the message to close")
                    self.activate()
                    continue
                expected.append(opened)
                self.assertEqual(self.opener.wait_opened(len(expected)), expected)
        time.sleep(0.3)
        self.assertEqual(self.opener.opened(), expected)
        # Opening an address never changes the note.
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "someone@example.org")



class OpenerWithoutAMethod(QuilloryTestCase):
    """The desktop's own xdg-open is there but has no program for the target: it answers
    "no method available" with a non-zero exit. The user is told, and help shows in the
    program's own window."""

    def setUp(self):
        super().setUp()
        opener = shutil.which("xdg-open", path="/usr/bin:/bin")
        if not opener:
            self.skipTest("xdg-open (xdg-utils) is not installed")
        nothing = os.path.join(self.home.root, "no-desktop-files")
        os.makedirs(nothing)
        env = self.env()
        for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"):
            env.pop(name, None)
        env.update({"PATH": "/usr/bin:/bin", "BROWSER": "no-such-browser", "XDG_DATA_DIRS": nothing,
                    "XDG_CONFIG_DIRS": nothing})
        self.start(env=env)
        self.activate()

    def message_boxes(self):
        return [w for w in self.search_windows(name="^Quillory$") if w != self.window]

    def told(self, shot):
        box = wait_until(self.message_boxes, 15, message="the message that nothing opened")[0]
        self.screenshot(shot)
        self.activate(box)
        self.key("Return")
        wait_until(lambda: not self.message_boxes(), 10, message="the message to close")
        self.activate()

    def test_failures_are_told_and_help_shows_in_its_own_window(self):
        self.key("F1")
        help_window = self.wait_named_window("^Quillory [Hh]elp$", timeout=15)
        self.screenshot("help-after-opener-failed")
        self.activate(help_window)
        self.key("Escape")
        wait_until(lambda: not self.search_windows("^Quillory [Hh]elp$"), 5, message="the help window to close")
        self.activate()

        for text, caption in (("https://example.org/", "Open URL"), ("someone@example.org", "Send email")):
            with self.subTest(caption=caption):
                self.key("ctrl+a", "BackSpace")
                self.type(text)
                self.key("ctrl+a")
                self.open_editor_menu(1)
                hidden = {"Send email": "Open URL", "Open URL": "Send email"}[caption]
                self.choose_menu_item(caption, unavailable=(hidden, "Replace"))
                self.told("opener-failed-" + caption.replace(" ", "-").lower())
        self.assertIn("no method available", self.log_text())
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
