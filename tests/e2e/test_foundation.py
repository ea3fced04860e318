"""A new user's first minutes: the window, typing, autosave, a crash, closing, a second start."""

import os
import signal
import subprocess
import time
import unittest

from harness import BIN, QuilloryTestCase, wait_until


class CommandLine(unittest.TestCase):
    def test_help_and_version_print_and_exit_without_a_display(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for flag, expected in (("--help", "Usage: quillory"), ("--version", "Quillory 1.45")):
            result = subprocess.run([BIN, flag], env=env, capture_output=True, text=True, timeout=10)
            self.assertEqual(result.returncode, 0, flag)
            self.assertIn(expected, result.stdout, flag)


class FirstRun(QuilloryTestCase):
    def test_window_typing_and_autosave(self):
        self.start()
        # 500 x 600 with its frame, centred on the 1280 x 1024 screen (within the frame's
        # own size: window managers differ in where they put a frame asked for before it existed)
        wait_until(lambda: self.frame_geometry()[2:] == (500, 600), 5, message="a 500 x 600 window")
        x, y, _, _ = self.frame_geometry()
        self.assertLessEqual(abs(x - (1280 - 500) // 2), 2)
        self.assertLessEqual(abs(y - (1024 - 600) // 2), 2)

        # The caret starts in the upper pane: typing goes there without a click.
        self.activate()
        self.type("upper words")
        self.click_pane(2)
        self.type("lower words")
        last_key = time.monotonic()
        time.sleep(3)
        self.assertFalse(os.path.exists(self.home.note_path(1)), "saved before the 5 s quiet period")
        self.assertFalse(os.path.exists(self.home.note_path(2)))
        self.wait_note_contains(1, "upper words", timeout=6)
        self.wait_note_contains(2, "lower words", timeout=1)
        self.assertLess(time.monotonic() - last_key, 7.5)
        self.assertEqual(self.note_text(1).strip(), "upper words")
        self.screenshot("first-run")

        # A crash loses nothing that was autosaved.
        self.kill()
        self.start()
        self.activate()
        self.key("ctrl+End")
        self.type(" and more")
        # Closing at once (before the autosave) still saves.
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "upper words and more")
        self.assertEqual(self.note_text(2).strip(), "lower words")

    def test_no_note_file_without_typing(self):
        self.start()
        self.close_window()
        self.wait_exit()
        self.assertFalse(os.path.exists(self.home.note_path(1)))
        self.assertFalse(os.path.exists(self.home.note_path(2)))
        self.assertEqual(os.stat(self.home.data_folder).st_mode & 0o077, 0, "data folder is not user-only")

    def test_second_start_brings_the_first_to_the_front(self):
        self.start()
        first = self.process
        self.assertEqual(self.launch_second(), 0)
        self.assertEqual(len(self.search_windows()), 1)
        self.assertIsNone(first.poll())

    def test_second_start_tells_when_the_first_does_not_answer(self):
        self.start()
        first = self.process
        first.send_signal(signal.SIGSTOP)  # hung: holds the data folder, answers nothing
        self.addCleanup(lambda: first.poll() is None and first.send_signal(signal.SIGCONT))
        second = subprocess.Popen([BIN], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: second.poll() is None and (second.kill(), second.wait()))
        self.process = second
        message = self.wait_named_window("^Quillory$", timeout=30)
        self.screenshot("second-start-no-answer")
        self.activate(message)
        self.key("Return")
        self.assertEqual(second.wait(timeout=15), 1)
        self.process = first
        first.send_signal(signal.SIGCONT)
        self.assertIsNone(first.poll())

    def test_logout_saves_the_last_words(self):
        self.start()
        self.activate()
        self.type("said just before logout")
        self.assertEqual(self.terminate(), 0)
        self.assertEqual(self.note_text(1).strip(), "said just before logout")


if __name__ == "__main__":
    unittest.main()
