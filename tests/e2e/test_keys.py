"""Keys as a person presses them: Alt with the "+" key enlarges and never types, Alt with a
letter that is no command types nothing, and after a restart the keys of the menu act on the
note that has the caret."""

import re
import unittest

from harness import QuilloryTestCase


class AltKeys(QuilloryTestCase):
    def test_alt_plus_enlarges_and_alt_letters_type_nothing(self):
        self.start()
        self.activate()
        self.type("grow me")
        self.key("shift+Home")
        self.key("alt+shift+equal", "alt+shift+equal")  # the "+" of a US keyboard, with Alt
        self.key("End")
        self.key("alt+x", "alt+shift+b", "alt+q")  # no command: nothing typed
        self.type(" end")
        self.screenshot("keys-alt-plus")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "grow me end")
        with open(self.home.note_path(1), "rb") as f:
            rtf = f.read()
        # 10 points and two steps up: 12 points, as half points.
        self.assertRegex(rtf, rb"\\fs24(\\[a-z]+-?\d*)* ?grow me end")


class CurrentNoteAtStart(QuilloryTestCase):
    def test_menu_keys_act_on_the_note_with_the_caret_after_a_restart(self):
        self.start()
        self.activate()
        self.type("upper words")
        self.click_pane(2)
        self.type("lower words")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)

        # Back with the caret in the lower note; without a click, Ctrl+A and typing act there.
        self.start()
        self.activate()
        self.key("ctrl+a")
        self.type("replaced")
        self.screenshot("keys-current-note-after-restart")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "upper words")
        self.assertEqual(self.note_text(2).strip(), "replaced")


if __name__ == "__main__":
    unittest.main()
