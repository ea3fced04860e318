"""Pasting with nothing on the clipboard leaves the program and the note as they were."""

import time
import unittest

from harness import QuilloryTestCase


class EmptyClipboard(QuilloryTestCase):
    def test_paste_with_an_empty_clipboard(self):
        self.start()
        self.activate()
        self.type("kept words")
        self.key("ctrl+v")
        self.open_editor_menu(1)
        self.choose_menu_item("Paste", unavailable=("Send email", "Open URL", "Replace", "Cut", "Delete (recycle)",
                                                    "Copy", "Save selection as . . ."))
        time.sleep(0.5)
        self.assertIsNone(self.process.poll(), "the program ended")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "kept words")


if __name__ == "__main__":
    unittest.main()
