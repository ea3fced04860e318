"""The program for people who work without a mouse or with a screen reader: the accessibility
tree a screen reader reads over AT-SPI (main window, note menu, settings dialog, a message),
and a session driven by the keyboard alone, from typing in both notes to a setting."""

import os
import subprocess
import unittest

from a11ybus import AccessibilityBus, find, missing_capability, walk
from harness import BIN, QuilloryTestCase, read_ini, wait_until
from notegen import make_note


class KeyboardHelpers:
    def wait_settings_dialog(self):
        return self.wait_named_window("^Quillory Settings$")

    def settings_dialog_gone(self):
        wait_until(lambda: not self.search_windows("^Quillory Settings$"), 10, message="the settings dialog to close")

    def open_note_menu_by_keyboard(self):
        """Shift+F10 in the note with the focus; returns the menu's window."""
        self.key("shift+F10")
        return self.wait_popup_menu()

    def on_top(self):
        return "_NET_WM_STATE_ABOVE" in self.xprop("_NET_WM_STATE")


class KeyboardOnly(KeyboardHelpers, QuilloryTestCase):
    """No mouse event at all: keys only, as a person who does not use a mouse works."""

    def test_both_notes_and_a_setting_without_a_mouse(self):
        self.start()
        self.activate()  # the window manager's focus, as a launcher gives it
        self.type("upper words")
        self.key("F6")
        self.type("lower words")

        menu = self.open_note_menu_by_keyboard()
        # The menu opens at the caret of the lower note, not where the pointer happens to be.
        _, window_y, _, window_height = self.geometry()
        _, menu_y, _, _ = self.geometry(menu)
        lower_note_top = window_y + round(window_height * 0.45)
        self.assertGreaterEqual(menu_y, lower_note_top, "the note menu opened above the lower note")
        self.key("Down")  # the first item lit, as the focus shows in the menu
        self.screenshot("keyboard-note-menu")
        self.key("Escape")
        wait_until(lambda: self.popup_menu() is None, 10, message="the menu to close")

        self.open_note_menu_by_keyboard()
        self.choose_menu_item("Settings")
        dialog = self.wait_settings_dialog()
        self.activate(dialog)
        self.screenshot("keyboard-settings-focus")
        self.assertFalse(self.on_top())
        self.key("space")  # "Stay on top" has the focus when the dialog opens
        self.key("Return")  # OK is the default button
        self.settings_dialog_gone()
        wait_until(self.on_top, 10, message="the window to stay on top")

        # Both notes saved, each with its own words.
        self.wait_note_contains(1, "upper words")
        self.wait_note_contains(2, "lower words")
        self.assertNotIn("lower", self.note_text(1))
        self.assertNotIn("upper", self.note_text(2))
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(read_ini(self.home.settings_path).get("OnTop"), "1")

    def test_help_text_names_the_keys(self):
        usage = subprocess.run([BIN, "--help"], capture_output=True, text=True, timeout=20).stdout
        self.assertIn("F6 and Shift+F6 move between the two notes", usage)
        self.assertIn("Shift+F10 or the Menu key", usage)


class OnTheBus:
    """A test with the AT-SPI bus a screen reader's desktop has."""

    def setUp(self):
        missing = missing_capability()
        if missing:
            self.skipTest(missing)
        super().setUp()
        self.bus = AccessibilityBus(self.home.apply(dict(self.x.env)))

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.bus.stop()


class AccessibilityTree(OnTheBus, KeyboardHelpers, QuilloryTestCase):
    """What a screen reader meets: names and roles over AT-SPI."""

    def tree_with(self, role, name, timeout=30):
        """The program's tree once it holds a node of this role and name."""
        def look():
            tree = self.bus.tree()
            return tree if find(tree, role, name) else None
        return wait_until(look, timeout, interval=0.5, message=f"{role} {name!r} in the accessibility tree")

    def test_main_window_note_menu_settings_and_a_message(self):
        self.start(env=self.bus.program_env(self.env()))
        self.activate()
        tree = self.tree_with("text", "Note 2 (lower)")
        self.assertEqual(tree["role"], "application")
        frames = find(tree, "frame", "Quillory")
        self.assertEqual(len(frames), 1, [(n["role"], n["name"]) for n in tree["children"]])
        for name in ("Note 1 (upper)", "Note 2 (lower)"):
            panes = find(frames[0], "text", name)
            self.assertEqual(len(panes), 1, name)
            self.assertIn("editable", panes[0]["states"])
        self.assertIn("focused", find(frames[0], "text", "Note 1 (upper)")[0]["states"])
        # The upper note comes first, and the notes' container holds nothing unnamed (the
        # divider between them is no object a screen reader stops at).
        self.assertEqual([n["name"] for n in walk(frames[0]) if n["role"] == "text"],
                         ["Note 1 (upper)", "Note 2 (lower)"])
        container = [n for n in walk(frames[0])
                     if any(c["name"] == "Note 1 (upper)" for c in n["children"])][0]
        self.assertEqual([(c["role"], c["name"]) for c in container["children"]],
                         [("text", "Note 1 (upper)"), ("text", "Note 2 (lower)")])

        # The note menu, opened from the keyboard. A screen reader finds a popup menu through
        # the item that takes the focus (popups are no children of their application).
        self.open_note_menu_by_keyboard()
        seen = self.bus.focus_after(lambda: self.key("Down"))
        self.assertIsNotNone(seen, "no menu item took the focus")
        self.assertEqual(seen["focused"]["role"], "menu item")
        self.assertEqual(seen["focused"]["name"], "Insert")  # "Undo" is passed over: nothing to undo
        menu = seen["container"]
        self.assertEqual((menu["role"], menu["name"]), ("popup menu", "Note menu"))
        items = [(n["role"], n["name"]) for n in menu["children"] if n["role"] != "separator"]
        self.assertEqual(items, [("menu item", caption) for caption in (
            "Undo", "Insert", "Save note as . .  .", "Clear this note", "Clear this note (recycle)", "Send email",
            "Open URL", "Find", "Replace", "Cut", "Delete (recycle)", "Copy", "Paste", "Paste as plain text",
            "Select All", "Save selection as . . .", "Font", "Use default font", "Spelling", "Settings",
            "Create backup of notes",
            "Help with this program", "About this program", "Close")])
        insert = find(menu, "menu item", "Insert")[0]
        self.assertEqual([n["name"] for n in walk(insert) if n["role"] == "menu item"], ["Insert", "Date", "Time"])
        shown = {n["name"] for n in menu["children"] if "showing" in n["states"]}
        self.assertNotIn("Replace", shown)  # hidden items are said to be hidden
        self.assertIn("Close", shown)
        self.key("Escape", "Escape")
        wait_until(lambda: self.popup_menu() is None, 10, message="the menu to close")

        # The settings dialog.
        self.open_note_menu_by_keyboard()
        self.choose_menu_item("Settings")
        self.activate(self.wait_settings_dialog())
        tree = self.tree_with("dialog", "Quillory Settings")
        dialog = find(tree, "dialog", "Quillory Settings")[0]
        for caption in ("Stay on top", "Start when I log in", "Wordwrap", "Icon in tray", "Auto-backup notes",
                        "Transparent form", "Store data in same folder as executable"):
            self.assertEqual(len(find(dialog, "check box", caption)), 1, caption)
        self.assertIn("focused", find(dialog, "check box", "Stay on top")[0]["states"])
        slider = find(dialog, "slider", "Transparency")
        self.assertEqual(len(slider), 1)
        self.assertEqual(slider[0]["value"], 15)
        for caption in ("Background color: light yellow", "Border color: light gray", "Set default font",
                        "Set to factory defaults", "Ok", "Cancel"):
            self.assertEqual(len(find(dialog, "push button", caption)), 1, caption)
        # Tab reaches the colour swatch; the screen reader hears its colour. How many presses it
        # takes depends on whether transparency can be offered on this desktop.
        def swatch_focused():
            return "focused" in find(self.bus.tree(), "push button", "Background color: light yellow")[0]["states"]
        for _ in range(12):
            self.key("Tab")
            try:
                wait_until(swatch_focused, 2, interval=0.5, message="the focus on the background colour swatch")
                break
            except AssertionError:
                continue
        self.assertTrue(swatch_focused(), "Tab never reached the background colour swatch")
        self.screenshot("accessibility-settings-swatch-focus")
        self.key("Escape")  # Esc is Cancel
        self.settings_dialog_gone()

        # A message is announced with its text.
        self.activate()
        self.open_note_menu_by_keyboard()
        self.choose_menu_item("Create backup of notes")
        tree = self.tree_with("label", "Notes backed-up to:")
        boxes = [n for n in walk(tree) if n["role"] in ("dialog", "alert") and find(n, "label", "Notes backed-up to:")]
        self.assertEqual(len(boxes), 1)
        spoken = " ".join([boxes[0]["name"], boxes[0]["description"]] +
                          [n["name"] for n in walk(boxes[0]) if n["role"] == "label"])
        self.assertIn(os.path.join(self.home.data_folder, "backup"), spoken)
        self.key("Return")


class ReadingTheText(OnTheBus, QuilloryTestCase):
    """What screen readers and magnifiers read of a note's text over AT-SPI: the caret's
    character where it is drawn, and a footnote's or comment's text at its mark."""

    def note_seen(self, offsets):
        def look():
            seen = self.bus.text_object("Note 1 (upper)", offsets)
            return seen if seen and seen["count"] > 0 else None
        return wait_until(look, 30, interval=0.5, message="note 1's text on the bus")

    def check_character_before_the_caret(self, layout):
        data, _ = make_note(400 * 1024, seed=5)
        self.home.write_note(1, data)
        self.start(env=self.bus.program_env(self.env(QUILLORY_TEXT_LAYOUT=layout)))
        self.activate()
        self.click_pane(1)
        self.key("ctrl+End")  # far down a long note
        x, y = self.pane_point(1, 0.5)
        self.click(x, y)  # the caret on the line drawn there
        window_x, window_y, _, _ = self.geometry()
        clicked_x, clicked_y = window_x + x, window_y + y

        def caret_moved():
            seen = self.note_seen(["caret-1"])
            return seen if seen["caret"] < seen["count"] - 100 else None
        seen = wait_until(caret_moved, 30, interval=0.5, message="the caret at the click")
        before = seen["offsets"]["caret-1"]
        left, top, width, height = before["extents"]
        self.screenshot(f"caret-character-{layout}")
        self.assertGreater(height, 0, before)
        # The character is on the line clicked (within a line), and ends left of the click.
        self.assertLessEqual(abs(top + height / 2 - clicked_y), height, (before, clicked_y))
        self.assertLessEqual(left + width, clicked_x + height, (before, clicked_x))
        pane_x, pane_y, pane_width, pane_height = seen["extents"]
        self.assertTrue(pane_y <= top < pane_y + pane_height and pane_x <= left < pane_x + pane_width,
                        (before, seen["extents"]))
        self.assertEqual(before["offset_at_middle"], before["offset"])

    def test_character_before_the_caret_where_it_is_drawn_in_a_long_note(self):
        self.check_character_before_the_caret("lazy")

    def test_character_before_the_caret_where_it_is_drawn_with_qts_layout(self):
        self.check_character_before_the_caret("qt")

    def test_footnote_and_comment_text_at_their_marks(self):
        self.home.write_note(1, b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs24 Sales{\\super\\chftn}"
                                b"{\\*\\footnote\\pard\\plain{\\super\\chftn} Figures as of March, unaudited.} rose"
                                b"{\\*\\atnid AB}\\chatn{\\*\\annotation{\\*\\atnref 0}\\pard\\plain Check the date}"
                                b" again.\\par}")
        self.start(env=self.bus.program_env(self.env()))
        self.activate()
        # "Sales1", the footnote kept unseen, " rose", the comment's id kept unseen, its mark, " again."
        seen = self.note_seen(["0", "5", "6", "12", "13", "14"])
        marks = seen["offsets"]
        self.assertEqual([marks[o]["character"] for o in ("0", "5", "6", "12", "13", "14")],
                         ["S", "1", "\ufffc", "\ufffc", "\ufffc", " "])
        self.assertEqual(seen["count"], 21)  # the text's offsets are the document's
        # The bus passes on only the text attributes it knows: the notes' texts reach a screen
        # reader as the note's description while the caret is at their marks.
        self.assertEqual(seen["description"], "")
        self.click_pane(1)
        self.key("ctrl+Home")
        changed = self.bus.event_after("object:property-change:accessible-description",
                                       lambda: self.key(*["Right"] * 5))
        # (Orca speaks the data of such an event for the object with the focus; Qt 6.4's bridge
        # sends the object there, not the text.)
        footnote = "Footnote: Figures as of March, unaudited."
        self.assertEqual((changed["name"], changed["description"]), ("Note 1 (upper)", footnote))
        self.assertEqual(self.note_seen([])["caret"], 5)
        changed = self.bus.event_after("object:property-change:accessible-description",
                                       lambda: self.key(*["Right"] * 3))
        self.assertEqual((changed["name"], changed["description"]), ("Note 1 (upper)", ""))
        self.key("End")
        changed = self.bus.event_after("object:property-change:accessible-description",
                                       lambda: self.key(*["Left"] * 7))
        self.assertEqual(changed["description"], "Comment: Check the date")
        self.assertEqual(self.note_seen([])["caret"], 14)


if __name__ == "__main__":
    unittest.main()
