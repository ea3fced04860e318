"""Every way the program writes a user's file, as a user sets it off: for the tests that trace
those writes and fail them one system call at a time."""

import os
import re
import time

from harness import wait_until

# In the settings dialog's client area (see test_settings_dialog).
RUN_AT_STARTUP = (13 + 24 + 8, 13 + 58 + 8)
SETTINGS_OK = (277 + 37, 515 + 16)


class WritePaths:
    """Mixed into a QuilloryTestCase."""

    def dialogs(self):
        return [w for w in self.search_windows(name=".") if w != self.window]

    def wait_dialog(self, name, timeout=10):
        def find():
            ids = [w for w in self.search_windows(name=name) if w != self.window]
            return ids[0] if ids else None
        return wait_until(find, timeout, message=f"a {name!r} window")

    def errors_shown(self):
        # an error shown, or the question put when a note cannot be saved at close
        return re.findall(r"(?:error shown|asked): (.*)", self.log_text())

    def dismiss_dialog(self, timeout=10, key="Return"):
        """Waits for a message box of the program and closes it with its default button."""
        box = wait_until(lambda: (self.dialogs() or [None])[0], timeout, message="a message box")
        self.activate(box)
        self.key(key)
        wait_until(lambda: box not in self.dialogs(), 10, message="the message box to close")

    # ---- the files ----

    def autostart_entry(self):
        return os.path.join(self.home.config, "autostart", "Quillory.desktop")

    def backup_folder(self):
        return os.path.join(self.home.data_folder, "backup")

    def export_path(self):
        return os.path.join(self.home.root, "exported.rtf")

    def recycled(self):
        folder = self.home.recycled_folder
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    # ---- the actions ----

    def autosave(self, marker):
        """Types into note 1; the save follows 5 s later."""
        self.activate()
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(marker)

    def backup(self):
        self.activate()
        self.open_editor_menu(1)
        self.choose_menu_item("Create backup of notes")

    def recycle_selection(self, words):
        """Types words on a line of their own, selects them and deletes them into the recycled folder."""
        self.activate()
        self.click_pane(1)
        self.key("ctrl+End", "Return")
        self.type(words)
        self.key("shift+Home")
        self.open_editor_menu(1)
        self.choose_menu_item("Delete (recycle)")

    def clear_note(self, words, note=2):
        """Types words into a note (so that Undo, the menu's first item, is there) and clears the
        whole note into the recycled folder (after the question)."""
        self.activate()
        self.click_pane(note)
        self.key("ctrl+End")
        self.type(words)
        self.open_editor_menu(note)
        self.choose_menu_item("Clear this note (recycle)")
        self.activate(self.wait_dialog("."))
        self.key("Return")  # Yes is the default

    def toggle_autostart(self, click=True):
        """Ticks or unticks "Run on Windows startup" (click) and closes the settings dialog with
        OK, which writes or removes the startup entry as the box says."""
        self.activate()
        self.click_pane(1, button=3)
        self.wait_popup_menu()
        self.key("Up", "Up", "Up", "Up", "Up", "Return")  # Settings, from the menu's end
        dialog = self.wait_dialog("^Quillory Settings$")
        time.sleep(0.3)
        if click:
            self.click(*RUN_AT_STARTUP, window=dialog)
        self.click(*SETTINGS_OK, window=dialog)
        wait_until(lambda: not self.search_windows(name="^Quillory Settings$"), 10, message="the dialog to close")

    def export_all(self, path):
        """Selects all of note 1 and saves it as RTF under path."""
        self.activate()
        self.click_pane(1)
        self.key("ctrl+a")
        self.open_editor_menu(1)
        self.choose_menu_item("Save selection as . . .")
        dialog = self.wait_dialog("^Save selection as \\. \\. \\.$")
        self.activate(dialog)
        self.type(path)
        time.sleep(0.3)
        self.key("Return")
