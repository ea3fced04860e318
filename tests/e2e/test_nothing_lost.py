"""Nothing typed is lost and nothing is told twice: a sync engine's conflict copy that cannot
be put away, a new data folder that another, silent program holds, and a note file cut short."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import test_settings_dialog as settings_dialog
from harness import BIN, QuilloryTestCase, wait_until, write_ini

ORIGINAL = b"{\\rtf1\\ansi\\deff0 original}"


class NothingLost(QuilloryTestCase):
    # the settings dialog, as its own tests open it
    is_managed = settings_dialog.SettingsDialog.is_managed
    framed_window = settings_dialog.SettingsDialog.framed_window
    dialog = settings_dialog.SettingsDialog.dialog
    dialog_gone = settings_dialog.SettingsDialog.dialog_gone
    open_from_editor_menu = settings_dialog.SettingsDialog.open_from_editor_menu

    def other_windows(self):
        return [w for w in self.search_windows(".*") if w != self.window]

    def wait_notice(self, what):
        return wait_until(self.other_windows, 15, message=what)

    def dismiss_notice(self):
        """Return on the notice, as a keyboard user answers it. At start-up the window manager may
        hand the focus to the main window when it maps after the notice: the notice takes it
        back."""
        others = self.wait_notice("the notice")

        def notice_focused():
            active = self.x.run(["xdotool", "getactivewindow"], check=False).strip()
            return active if active in others else None
        notice = wait_until(notice_focused, 10, interval=0.2, message="the notice to have the keyboard focus")
        self.key("Return")
        wait_until(lambda: notice not in self.other_windows(), 10, message="the notice to close")

    def test_a_conflict_copy_that_cannot_be_put_away_is_told_once(self):
        self.home.write_note(1, ORIGINAL)
        beside = os.path.join(self.home.data_folder, "quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf")
        with open(beside, "wb") as f:
            f.write(b"{\\rtf1 theirs}")
        with open(self.home.recycled_folder, "wb") as f:  # a file where the folder should be
            f.write(b"not a folder")
        self.start()
        self.wait_notice("the notice about the conflict copy")
        self.screenshot("conflict-copy-cannot-be-moved")
        self.dismiss_notice()
        # Each autosave changes the folder. Were the notice to come back, the next words would
        # go into it and never reach the note.
        self.click_pane(1)
        self.key("ctrl+End")
        for word in ("one", "two", "three"):
            self.type(" " + word)
            self.wait_note_contains(1, word)
        self.assertEqual(self.other_windows(), [])
        self.assertTrue(os.path.exists(beside))
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)

    def test_a_new_data_folder_held_by_a_silent_program_is_refused_without_freeing_the_old_one(self):
        exe_folder = tempfile.mkdtemp(prefix="quillory-exe-", dir=self.home.root)
        exe = os.path.join(exe_folder, "quillory")
        shutil.copy2(os.path.realpath(BIN), exe)
        # The holder: the same program keeping its notes beside itself, then stopped.
        other_config = os.path.join(self.home.root, "other-config")
        write_ini(os.path.join(other_config, "Marrowby", "Quillory.ini"), {"StoreDataInExeFolder": "1"})
        log = open(self.log_path, "ab")
        holder = subprocess.Popen([exe], env=self.env(XDG_CONFIG_HOME=other_config), stdout=log, stderr=log)
        log.close()
        try:
            wait_until(lambda: os.path.exists(os.path.join(exe_folder, "recycled notes")), 15,
                       message="the holder to take its folder")
            wait_until(lambda: self.x.run(["xdotool", "search", "--onlyvisible", "--pid", str(holder.pid),
                                           "--name", "^Quillory$"], check=False).strip(), 15,
                       message="the holder's window")
            holder.send_signal(signal.SIGSTOP)
            self.home.write_note(1, ORIGINAL)
            self.start(program=exe)
            self.activate()
            self.click_pane(1)
            self.key("ctrl+End")
            self.type(" typed before")
            dialog = self.open_from_editor_menu()
            self.click(*settings_dialog.STORE_IN_EXE_FOLDER, window=dialog)
            self.click(*settings_dialog.OK, window=dialog)
            # A second start meanwhile finds this program still holding its folder, and steps back.
            second = subprocess.run([BIN], env=self.env(), capture_output=True, timeout=30)
            self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
            self.wait_notice("the notice that another program keeps its notes there")
            self.screenshot("new-data-folder-held-by-a-silent-program")
            self.dismiss_notice()
            self.dialog_gone()
            self.activate()
            self.type(" and after")
            self.close_window()
            self.assertEqual(self.wait_exit(), 0)
            text = self.note_text(1)
            self.assertIn("typed before and after", text)
            self.assertTrue(os.path.exists(self.home.settings_path), "the settings were written at the end")
            self.assertFalse(os.path.exists(os.path.join(exe_folder, "quillory_sav1.rtf")))
        finally:
            holder.send_signal(signal.SIGCONT)
            holder.kill()
            holder.wait()

    def test_a_note_file_cut_short_is_told_and_kept_aside(self):
        cut = b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 first words{\\b bold{\\pict\\pngblip 89504e47"
        self.home.write_note(1, cut)
        self.start()
        self.wait_notice("the notice about the incomplete note file")
        self.screenshot("note-file-cut-short")
        self.assertIn("looks incomplete", self.log_text())
        aside = [n for n in os.listdir(self.home.data_folder) if n.startswith("quillory_sav1.rtf.incomplete-")]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(self.home.data_folder, aside[0]), "rb") as f:
            self.assertEqual(f.read(), cut)
        self.dismiss_notice()
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(f.read(), cut, "a note nobody typed in was rewritten")
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(" more")
        self.wait_note_contains(1, "more")
        self.assertIn("first words", self.note_text(1))
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
