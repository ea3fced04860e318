"""Removed text is never lost: deleting and clearing into the recycled-notes folder, and backups."""

import os
import re
import time
import unittest

from harness import QuilloryTestCase, rtf_text, wait_until


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Recycling(QuilloryTestCase):
    def recycled(self):
        folder = self.home.recycled_folder
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def message_boxes(self):
        """Visible windows titled like the program other than the main window: its dialogs."""
        return [w for w in self.search_windows() if w != self.window]

    def test_delete_and_clear_into_the_recycled_folder(self):
        self.start()
        self.activate()
        self.type("First paragraph with ")
        self.key("ctrl+b")
        self.type("bold")
        self.key("ctrl+b")
        self.type(" word.")
        self.key("Return")
        self.type("Second paragraph.")
        # Select "bold": three words to the right of the start, then four letters.
        self.key("ctrl+Home", "ctrl+Right", "ctrl+Right", "ctrl+Right", *["shift+Right"] * 4)

        self.open_editor_menu(1)
        self.choose_menu_item("Delete (recycle)")
        wait_until(self.recycled, 5, message="a recycled copy")
        [first] = self.recycled()
        self.assertRegex(first, r"^note[^ /:]+\.rtf$")
        copy = read(os.path.join(self.home.recycled_folder, first))
        self.assertEqual(rtf_text(copy).strip(), "bold")
        self.assertRegex(copy, rb"\\b[ \\{]", "the copy keeps the word bold")
        self.screenshot("recycling-after-delete")

        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "First paragraph with  word.\nSecond paragraph.")

        # After a restart: clear the whole note into a second copy.
        self.start()
        self.activate()
        self.key("ctrl+End")
        self.type(" More.")
        whole = "First paragraph with  word.\nSecond paragraph. More."
        self.open_editor_menu(1)
        self.choose_menu_item("Clear this note (recycle)")
        wait_until(self.message_boxes, 5, message="the question")
        self.screenshot("recycling-question")
        self.key("Return")  # Yes is the default answer
        wait_until(lambda: len(self.recycled()) == 2, 5, message="a second recycled copy")
        second = [name for name in self.recycled() if name != first][0]
        self.assertEqual(rtf_text(read(os.path.join(self.home.recycled_folder, second))).strip(), whole)
        wait_until(lambda: self.note_text(1).strip() == "", 10, message="the emptied note to be saved")
        self.screenshot("recycling-after-clear")

        self.close_window()
        self.wait_exit()
        self.start()
        self.assertEqual(self.note_text(1).strip(), "")
        self.assertEqual(len(self.recycled()), 2)

    def test_backup_from_the_menu(self):
        self.start()
        self.activate()
        self.type("backed up words")
        self.open_editor_menu(1)
        self.choose_menu_item("Create backup of notes")
        wait_until(self.message_boxes, 5, message="the notice")
        self.screenshot("backup-notice")
        today = time.strftime("%Y%m%d")
        backup = os.path.join(self.home.data_folder, "backup")
        self.assertEqual(sorted(os.listdir(backup)), [f"{today} quillory_sav1.rtf", f"{today} quillory_sav2.rtf"])
        self.assertEqual(rtf_text(read(os.path.join(backup, f"{today} quillory_sav1.rtf"))).strip(),
                         "backed up words")
        self.key("Return")
        wait_until(lambda: not self.message_boxes(), 5, message="the notice to close")

    def test_starting_on_the_first_of_a_month_backs_up_silently(self):
        self.home.write_note(1, b"{\\rtf1\\ansi monthly words}")
        self.start(env=self.env(QUILLORY_TEST_NOW="2026-12-01T10:00:00"))
        backup = os.path.join(self.home.data_folder, "backup")
        names = ["20261201 quillory_sav1.rtf", "20261201 quillory_sav2.rtf"]
        wait_until(lambda: os.path.isdir(backup) and sorted(os.listdir(backup)) == names, 5,
                   message="the monthly backup")
        self.assertEqual(rtf_text(read(os.path.join(backup, names[0]))).strip(), "monthly words")
        time.sleep(0.5)
        self.assertEqual(self.message_boxes(), [], "the monthly backup says nothing")


if __name__ == "__main__":
    unittest.main()
