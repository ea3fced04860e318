"""Editing as a user does it: the shared menu follows the pane clicked, bold by keyboard,
find and F3, and the date by Ctrl+D."""

import datetime
import re
import time
import unittest

from harness import QuilloryTestCase, wait_until


class MenuAndFind(QuilloryTestCase):
    def test_menu_follows_the_lower_pane_and_find_with_f3(self):
        self.start(env=self.env(QT_LOGGING_RULES="quillory.debug=true"))
        self.activate()
        self.type("apple pear apple pear apple")
        self.key("ctrl+a")  # the upper pane: text selected

        # A right-click in the empty lower pane prepares the menu for that pane.
        self.click_pane(2, button=3)
        wait_until(lambda: "editor menu prepared for notes2" in self.log_text(), 5, message="the preparation")
        prepared = [line for line in self.log_text().splitlines() if "editor menu prepared for" in line][-1]
        self.assertIn("notes2: undo=false clear=false copy=false email=false url=false selectall=false", prepared)
        self.screenshot("editing-menu-lower-pane")
        self.key("Escape")

        # Back in the upper pane: Ctrl+F, a word, Enter selects it; typing replaces the match.
        self.click_pane(1)
        self.key("ctrl+f")
        dialog = self.wait_named_window("^Find$")
        self.activate(dialog)
        self.type("pear")
        self.key("Return")
        self.screenshot("editing-find")
        self.key("Escape")
        wait_until(lambda: not self.search_windows("^Find$"), 5, message="the find dialog to close")
        self.activate()
        self.type("X")
        # F3 finds the next one (the caret alone counts as nothing: from the top).
        self.key("F3")
        self.type("Y")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "apple X apple Y apple")


class BoldByKeyboard(QuilloryTestCase):
    def test_ctrl_b_then_typing_is_bold_after_a_restart(self):
        self.start()
        self.activate()
        self.type("plain ")
        self.key("ctrl+b")
        self.type("bold")
        self.close_window()
        self.wait_exit()
        with open(self.home.note_path(1), "rb") as f:
            rtf = f.read()
        self.assertIn(b"\\fonttbl", rtf)  # written as rich text, with its fonts
        self.assertRegex(rtf, rb"\\b[ \\].*bold")
        self.assertNotRegex(rtf, rb"\\b[ \\][^}]*plain")

        # The loaded note is bold at its end: what is typed there is bold as well.
        self.start()
        self.activate()
        self.key("ctrl+End")
        self.type(" more")
        self.close_window()
        self.wait_exit()
        self.assertEqual(self.note_text(1).strip(), "plain bold more")
        with open(self.home.note_path(1), "rb") as f:
            rtf = f.read()
        body = rtf[rtf.index(b"plain"):]
        self.assertRegex(body, rb"\\b[ \\][^\\]*bold more")


class DateByKeyboard(QuilloryTestCase):
    lang = "de_DE.UTF-8"

    def test_ctrl_d_inserts_the_short_date_of_lang(self):
        self.start()
        self.activate()
        self.type("Datum: ")
        before = datetime.date.today()
        self.key("ctrl+d")
        after = datetime.date.today()
        self.close_window()
        self.wait_exit()
        expected = {"Datum: " + day.strftime("%d.%m.%y") for day in (before, after)}
        self.assertIn(self.note_text(1).strip(), expected)


if __name__ == "__main__":
    unittest.main()
