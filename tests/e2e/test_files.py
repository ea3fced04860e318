"""Files in and out, as a user does them: a file dragged from a file manager onto the window
replaces a note, while a copied file pasted into a note is its path as text; a selection is
saved as a text file; a sync tool replacing a note file leaves nothing lost."""

import os
import time
import unittest

from harness import QuilloryTestCase, rtf_text, wait_until


class FilesInAndOut(QuilloryTestCase):
    def wait_dialog(self, name, timeout=10):
        """The id of a newly shown top-level window with this title (other than the main window)."""
        def find():
            ids = [w for w in self.search_windows(name=name) if w != self.window]
            return ids[0] if ids else None
        return wait_until(find, timeout, message=f"a {name!r} window")

    def test_a_copied_file_pasted_into_a_note_is_its_path(self):
        copied = os.path.join(self.home.root, "report <b>2026.txt")
        with open(copied, "w", encoding="utf-8") as f:
            f.write("the file's own text\n")
        self.start()
        self.start_dragsource("--copy", copied)  # a file manager's Copy
        self.activate()
        self.click_pane(1)
        self.key("ctrl+v")
        self.wait_note_contains(1, copied)
        # Pasting is no drop: nothing asks which note to replace, and the file's text stays out.
        self.assertEqual([w for w in self.search_windows(name="^Quillory$") if w != self.window], [])
        self.assertNotIn("the file's own text", self.note_text(1))
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)

    def test_drop_a_text_file_onto_the_window_then_save_a_selection_as_text(self):
        self.start()
        self.activate()
        self.click_pane(2)
        self.type("old lower words")
        dropped = os.path.join(self.home.root, "greeting.txt")
        with open(dropped, "w", encoding="utf-8") as f:
            f.write("Gr\u00fc\u00dfe \u00e9\u20ac from a file\nsecond line\n")

        # A real drag from the file manager onto the middle of the window.
        source = self.start_dragsource(dropped)
        x, y, width, height = self.geometry()
        self.drag_from(source, x + width // 2, y + height // 4)
        which = self.wait_dialog("^Quillory$")
        self.activate(which)
        self.key("Tab", "space")  # from "Note 1" to "Note 2"
        verify = self.wait_dialog("^Verify$")
        self.activate(verify)
        self.key("Return")  # Yes: replace

        self.wait_note_contains(2, "Gr\u00fc\u00dfe \u00e9\u20ac from a file", timeout=5)
        self.assertIn("second line", self.note_text(2))
        recycled = wait_until(lambda: os.listdir(self.home.recycled_folder), 5, message="a recycled copy")
        self.assertEqual(len(recycled), 1)
        with open(os.path.join(self.home.recycled_folder, recycled[0]), "rb") as f:
            self.assertIn("old lower words", rtf_text(f.read()))
        self.screenshot("files-dropped")

        # Select the lower note's text and save it with the TXT filter under a name without dot.
        self.activate()
        self.click_pane(2)
        self.key("ctrl+a")
        self.open_editor_menu(2)
        self.choose_menu_item("Save selection as . . .")
        dialog = self.wait_dialog("^Save selection as \\. \\. \\.$")
        self.activate(dialog)
        target = os.path.join(self.home.root, "selection")
        self.type(target)
        time.sleep(0.3)
        self.screenshot("files-save-dialog")
        self.key("Tab", "Down", "Return")  # the file-type list: TXT, then Save
        wait_until(lambda: os.path.exists(target + ".TXT"), 5, message="the exported text file")
        with open(target + ".TXT", "rb") as f:
            self.assertEqual(f.read(), "Gr\u00fc\u00dfe \u00e9\u20ac from a file\nsecond line\n".encode())

    def test_a_file_dragged_with_shift_held_is_taken_as_a_copy(self):
        """Shift asks for a move, after which the file manager would delete the file."""
        dropped = os.path.join(self.home.root, "moved.txt")
        with open(dropped, "w", encoding="utf-8") as f:
            f.write("words of a file dragged with Shift\n")
        self.start()
        source = self.start_dragsource(dropped)
        x, y, width, height = self.geometry()
        self.x.run(["xdotool", "keydown", "shift"])
        try:
            self.drag_from(source, x + width // 2, y + height // 4)
        finally:
            self.x.run(["xdotool", "keyup", "shift"])
        self.assertEqual(self.dragsource.stdout.readline().strip(), "ready")
        self.assertEqual(self.dragsource.stdout.readline().strip(), "dropped 1", "taken as a copy (1), not a move (2)")
        which = self.wait_dialog("^Quillory$")
        self.activate(which)
        self.key("space")  # Note 1
        self.wait_note_contains(1, "words of a file dragged with Shift", timeout=10)
        self.assertTrue(os.path.exists(dropped))

    def test_a_table_saved_and_copied_as_text_keeps_its_cells_apart(self):
        # A note holding a two-row table between two paragraphs, as Word writes one.
        self.home.write_note(1, b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 before\\par\n"
                                b"\\trowd\\cellx2000\\cellx4000\\pard\\intbl Name\\cell Count\\cell\\row\n"
                                b"\\trowd\\cellx2000\\cellx4000\\pard\\intbl apples\\cell 3\\cell\\row\n"
                                b"\\pard after}")
        self.start()
        self.activate()
        self.click_pane(1)
        self.key("ctrl+a")
        self.screenshot("table-selected")
        expected_lines = ["before", "Name\tCount", "apples\t3", "after"]
        internal = "\ufdd0\ufdd1\ufffc\u2028\u2029"

        # The clipboard's plain text, as a text editor would paste it.
        self.key("ctrl+c")
        copied = wait_until(lambda: self.x.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                               check=False), 5, message="the copied text on the clipboard")
        self.assertFalse([c for c in copied if c in internal], repr(copied))
        self.assertEqual(copied.rstrip("\n").split("\n"), expected_lines, repr(copied))

        self.open_editor_menu(1)
        self.choose_menu_item("Save selection as . . .")
        dialog = self.wait_dialog("^Save selection as \\. \\. \\.$")
        self.activate(dialog)
        target = os.path.join(self.home.root, "table")
        self.type(target)
        self.key("Tab", "Down", "Return")  # the file-type list: TXT, then Save
        wait_until(lambda: os.path.exists(target + ".TXT"), 5, message="the exported text file")
        with open(target + ".TXT", "rb") as f:
            saved = f.read().decode("utf-8")
        self.assertFalse([c for c in saved if c in internal], repr(saved))
        self.assertEqual(saved.rstrip("\n").split("\n"), expected_lines, repr(saved))
        self.assertEqual(saved, copied)

    def test_text_dragged_from_one_note_to_the_other_is_moved_as_text(self):
        self.start()
        self.activate()
        self.type("movable")
        self.key("shift+Home")
        # Press on the selected word at the top left of the upper note, drag it to the lower.
        self.x.run(["xdotool", "mousemove", "--window", self.window, "30", "12"])
        self.x.run(["xdotool", "mousedown", "1"])
        time.sleep(0.2)
        to_x, to_y = self.pane_point(2)
        for step in range(1, 6):
            self.x.run(["xdotool", "mousemove", "--window", self.window,
                        str(30 + (to_x - 30) * step // 5), str(12 + (to_y - 12) * step // 5)])
            time.sleep(0.1)
        self.x.run(["xdotool", "mouseup", "1"])
        self.wait_note_contains(2, "movable")
        self.assertNotIn("movable", self.note_text(1))
        # No question about files came up.
        self.assertEqual([w for w in self.search_windows(name="^Quillory$") if w != self.window], [])


class NoteFilesChangedElsewhere(QuilloryTestCase):
    def wait_notice(self, timeout=15):
        """Dismisses the program's next notice (a second window titled "Quillory")."""
        def find():
            ids = [w for w in self.search_windows(name="^Quillory$") if w != self.window]
            return ids[0] if ids else None
        notice = wait_until(find, timeout, message="a notice")
        self.activate(notice)
        self.key("Return")
        wait_until(lambda: notice not in self.search_windows(name="^Quillory$"), 10, message="the notice to close")

    def recycled_texts(self):
        texts = []
        for name in sorted(os.listdir(self.home.recycled_folder)):
            with open(os.path.join(self.home.recycled_folder, name), "rb") as f:
                texts.append(rtf_text(f.read()))
        return texts

    def test_a_sync_tool_replacing_then_emptying_a_note_file_loses_nothing(self):
        self.home.write_note(1, b"{\\rtf1\\ansi shown before the sync}")
        self.start()
        path = self.home.note_path(1)

        # The sync tool writes the other computer's version beside the note and renames it over.
        with open(path + ".sync", "wb") as f:
            f.write(b"{\\rtf1\\ansi from the other computer}")
        os.replace(path + ".sync", path)
        self.wait_notice()
        self.assertTrue(any("shown before the sync" in t for t in self.recycled_texts()), self.recycled_texts())

        # Then it empties the file: the window keeps the note and writes it back.
        with open(path, "wb"):
            pass
        self.wait_notice()
        self.wait_note_contains(1, "from the other computer")
        self.screenshot("note-kept-after-sync")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertIn("from the other computer", self.note_text(1))


if __name__ == "__main__":
    unittest.main()
