"""The settings dialog as a user meets it: opened from the note's menu and from the tray
menu, transparency that follows the bar at once, the start-up entry, the background colour
kept over a restart, and the notes following "Store data in same folder as executable"."""

import os
import re
import shutil
import tempfile
import time
import unittest

from harness import BIN, QuilloryTestCase, wait_until

# Places inside the dialog's client area, from its layout (group corner + control corner,
# a few pixels into the control).
TRANSPARENT_FORM = (8 + 24 + 8, 217 + 28 + 8)
BAR_LEFT_END = (8 + 24 + 3, 217 + 58 + 8)
RUN_AT_STARTUP = (13 + 24 + 8, 13 + 58 + 8)
STAY_ON_TOP = (13 + 24 + 8, 13 + 29 + 8)
ICON_IN_TRAY = (13 + 24 + 8, 13 + 116 + 8)
STORE_IN_EXE_FOLDER = (8 + 24 + 8, 367 + 34 + 8)
FACTORY_DEFAULTS = (253 + 29 + 84, 13 + 213 + 12)
OK = (277 + 37, 515 + 16)
CANCEL = (382 + 37, 515 + 16)


class SettingsDialog(QuilloryTestCase):
    # ---- helpers ----

    def is_managed(self, window):
        """Whether the window manager frames the window (the tray icon and menus it does not)."""
        return "window state" in self.x.run(["xprop", "-id", window, "WM_STATE"], check=False)

    def framed_window(self, title):
        """The program's visible framed window with exactly this title, or None."""
        command = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                   "--name", "^" + re.escape(title) + "$"]
        ids = [w for w in self.x.run(command, check=False).split() if self.is_managed(w)]
        return ids[0] if ids else None

    def dialog(self, timeout=10):
        return wait_until(lambda: self.framed_window("Quillory Settings"), timeout, message="the settings dialog")

    def dialog_gone(self):
        wait_until(lambda: not self.framed_window("Quillory Settings"), 10, message="the settings dialog to close")

    def open_from_editor_menu(self):
        self.activate()
        self.click_pane(1, button=3)
        self.wait_popup_menu()
        # From the menu's end: Close, About, Help, Create backup, Settings.
        self.key("Up", "Up", "Up", "Up", "Up", "Return")
        return self.dialog()

    def open_from_tray_menu(self):
        self.open_tray_menu()
        # Open "Quillory", Settings.
        self.key("Down", "Down", "Return")
        return self.dialog()

    def minimise_to_tray(self):
        self.activate()
        self.x.run(["xdotool", "windowminimize", "--sync", self.window], check=False)
        wait_until(self.tray_icon, 10, message="the tray icon")

    def opacity(self, window=None):
        """The window's opacity as 0..255; 255 also when the property is absent."""
        out = self.xprop("_NET_WM_WINDOW_OPACITY", window=window)
        match = re.search(r"=\s*(\d+)", out)
        return 255 if not match else round(int(match.group(1)) / 0xFFFFFFFF * 255)

    def wait_opacity(self, alpha, message):
        wait_until(lambda: abs(self.opacity() - alpha) <= 1, 5, message=f"{message} (opacity {alpha})")

    def screen_pixel(self, x, y):
        out = self.x.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"])
        return re.search(r"#([0-9A-Fa-f]{6})", out).group(1).upper()

    def entry_path(self):
        return os.path.join(self.home.config, "autostart", "Quillory.desktop")

    # ---- tests ----

    def test_transparency_follows_the_bar_and_cancel_brings_it_back(self):
        self.x.start_compositor()  # opacity shows only with a compositing manager
        self.start()
        self.wait_opacity(191, "transparent at level 15 when shown")
        dialog = self.open_from_editor_menu()
        path = self.screenshot("settings-dialog")
        self.assertTrue(os.path.exists(path))
        # 50 pixels right of and 70 below the main window's corner, frames included.
        main_x, main_y, _, _ = self.frame_geometry()
        wait_until(lambda: self.frame_geometry(dialog)[:2] == (main_x + 50, main_y + 70), 5,
                   message=f"the dialog at {(main_x + 50, main_y + 70)}, not {self.frame_geometry(dialog)[:2]}")

        self.click(*BAR_LEFT_END, window=dialog)      # the bar takes the keyboard
        self.key("Left")                              # one step to the less visible end
        self.wait_opacity(178, "level 14 at once")
        self.key("Home")
        self.wait_opacity(38, "level 3 at once")
        self.click(*TRANSPARENT_FORM, window=dialog)  # off: opaque at once
        self.wait_opacity(255, "opaque")
        self.click(*CANCEL, window=dialog)
        self.dialog_gone()
        self.wait_opacity(38, "transparent again at the level in force")

    def test_startup_entry_is_made_by_ok_and_removed_when_unticked(self):
        self.start()
        dialog = self.open_from_editor_menu()
        self.click(*RUN_AT_STARTUP, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        wait_until(lambda: os.path.exists(self.entry_path()), 5, message="the autostart entry")
        with open(self.entry_path(), encoding="utf-8") as f:
            text = f.read()
        exe = os.path.realpath(BIN)
        self.assertIn(f'\nExec="{exe}"\n', text)
        self.assertTrue(text.startswith("[Desktop Entry]\n"))
        self.assertEqual(subprocess_run(["desktop-file-validate", self.entry_path()]), 0)

        dialog = self.open_from_editor_menu()
        self.click(*RUN_AT_STARTUP, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        wait_until(lambda: not os.path.exists(self.entry_path()), 5, message="the entry to go")

    def test_settings_from_the_tray_menu(self):
        self.start()
        self.minimise_to_tray()
        dialog = self.open_from_tray_menu()
        self.screenshot("settings-from-tray")
        # Ticked, then Cancel: nothing is made.
        self.click(*RUN_AT_STARTUP, window=dialog)
        self.click(*CANCEL, window=dialog)
        self.dialog_gone()
        time.sleep(0.3)
        self.assertFalse(os.path.exists(self.entry_path()))
        # Again from the tray: ticked and OK.
        dialog = self.open_from_tray_menu()
        self.click(*RUN_AT_STARTUP, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        wait_until(lambda: os.path.exists(self.entry_path()), 5, message="the autostart entry")

    def wait_hidden_in_tray(self):
        self.minimise_to_tray()
        wait_until(lambda: not self.search_windows(), 10, message="the window to leave for the tray")

    def on_top(self):
        return "_NET_WM_STATE_ABOVE" in self.xprop("_NET_WM_STATE")

    def test_stay_on_top_ticked_in_settings_outlives_a_trip_to_the_tray(self):
        self.start()
        dialog = self.open_from_editor_menu()
        self.click(*STAY_ON_TOP, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        wait_until(self.on_top, 5, message="the window on top")
        self.wait_hidden_in_tray()
        icon = self.tray_icon()
        self.x.run(["xdotool", "mousemove", "--window", icon, "11", "11", "click", "1"])
        self.window = self.wait_window(10)
        wait_until(self.on_top, 5, message="the window still on top after the tray")
        self.screenshot("on-top-after-the-tray")

    def test_unticking_the_tray_icon_from_the_tray_brings_the_window_back(self):
        self.start()
        self.wait_hidden_in_tray()
        dialog = self.open_from_tray_menu()
        self.click(*ICON_IN_TRAY, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        # Nothing else could bring it back now: it comes back by itself.
        self.window = self.wait_window(10)
        self.screenshot("back-without-the-tray-icon")
        self.activate()
        self.type("reachable")
        self.wait_note_contains(1, "reachable")

    def test_background_colour_is_kept_over_a_restart(self):
        self.start()
        px, py = 20, self.pane_point(1)[1]  # left of where the dialog opens
        x0, y0, _, _ = self.geometry()
        before = self.screen_pixel(x0 + px, y0 + py)
        dialog = self.open_from_editor_menu()
        # From "Set to factory defaults" back to the background swatch, then pick a colour.
        self.click(*FACTORY_DEFAULTS, window=dialog)
        self.key("shift+Tab", "shift+Tab", "space")
        picker = wait_until(lambda: self.framed_window("Select Color"), 10, message="the colour dialog")
        self.activate(picker)
        self.key("alt+h", "ctrl+a")  # the "HTML:" field
        self.type("#20a040")
        self.key("Return")  # the colour dialog's OK
        wait_until(lambda: self.screen_pixel(x0 + px, y0 + py) == "20A040", 5, message="the new pane colour")
        self.assertNotEqual(before, "20A040")
        self.activate(dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertTrue(os.path.exists(self.home.settings_path), "the settings are stored at exit")

        self.start()
        x0, y0, _, _ = self.geometry()
        wait_until(lambda: self.screen_pixel(x0 + px, y0 + py) == "20A040", 5, message="the colour after restart")

    def test_factory_defaults_keep_text_typed_just_before(self):
        self.start()
        self.activate()
        self.type("typed just before")
        dialog = self.open_from_editor_menu()
        self.click(*FACTORY_DEFAULTS, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        # The new font is no save of the text: the text is still waiting to be saved, and is.
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertIn("typed just before", self.note_text(1))

    def test_notes_follow_the_data_folder_to_the_executable(self):
        exe_folder = tempfile.mkdtemp(prefix="quillory-exe-", dir=self.home.root)
        exe = os.path.join(exe_folder, "quillory")
        shutil.copy2(os.path.realpath(BIN), exe)
        self.start(program=exe)
        self.activate()
        self.type("typed before the move")
        self.wait_note_contains(1, "typed before the move")
        dialog = self.open_from_editor_menu()
        self.click(*STORE_IN_EXE_FOLDER, window=dialog)
        self.click(*OK, window=dialog)
        self.dialog_gone()
        moved = os.path.join(exe_folder, "quillory_sav1.rtf")
        # Both notes, the untouched lower one too, within one autosave.
        for name in ("quillory_sav1.rtf", "quillory_sav2.rtf"):
            wait_until(lambda: os.path.exists(os.path.join(exe_folder, name)), 12, message=name + " beside the program")
        with open(moved, "rb") as f:
            self.assertIn(b"typed before the move", f.read())
        # Nothing moved away from the old place.
        self.assertIn("typed before the move", self.note_text(1))
        self.assertTrue(os.path.isdir(os.path.join(exe_folder, "recycled notes")))


def subprocess_run(command):
    import subprocess
    return subprocess.run(command, capture_output=True).returncode


if __name__ == "__main__":
    unittest.main()
