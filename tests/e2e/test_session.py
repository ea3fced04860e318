"""Logout through a real X session manager (XSMP), as a desktop ends its session: the program
is asked to save itself, then to die. The words typed a moment before are on disk when it
answers, and a note that could not be written calls the logout off instead of being lost."""

import os
import queue
import shutil
import subprocess
import threading
import unittest

from harness import QuilloryTestCase, wait_until

SESSION_MANAGER = os.environ.get("QUILLORY_SESSIONMANAGER", "")


class SessionManager:
    """The test build's small session manager, spoken to over its standard input and output."""

    def __init__(self, env):
        self.process = subprocess.Popen([SESSION_MANAGER], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.address = self.wait_event("SESSION_MANAGER=").split("=", 1)[1]

    def _read(self):
        for line in self.process.stdout:
            self.events.put(line.strip())

    def wait_event(self, prefix, timeout=15):
        """The next event line that starts with prefix (others before it are passed over)."""
        while True:
            try:
                event = self.events.get(timeout=timeout)
            except queue.Empty:
                raise AssertionError(f"the session manager did not report {prefix!r}")
            if event.startswith(prefix):
                return event

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


class Logout(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        if not SESSION_MANAGER or not os.path.exists(SESSION_MANAGER):
            self.fail("QUILLORY_SESSIONMANAGER does not point at the built session manager")
        self.manager = SessionManager(self.env())
        self.addCleanup(self.manager.stop)

    def start_in_session(self):
        self.start(env=self.env(SESSION_MANAGER=self.manager.address))
        self.manager.wait_event("registered")

    def test_words_typed_just_before_logout_are_saved_when_the_desktop_asks(self):
        self.start_in_session()
        self.activate()
        self.type("typed a moment before logout")
        self.manager.tell("save")  # well within the 5 s before the autosave
        self.assertEqual(self.manager.wait_event("done"), "done 1")
        # On disk while the program still runs: the save came from the desktop's request.
        self.assertIsNone(self.process.poll())
        self.assertEqual(self.note_text(1).strip(), "typed a moment before logout")
        self.manager.tell("die")
        self.assertEqual(self.wait_exit(), 0)
        self.assertTrue(os.path.exists(self.home.settings_path), "the settings are written as it ends")

    def test_a_note_that_cannot_be_written_calls_the_logout_off(self):
        self.start_in_session()
        self.activate()
        self.type("first words")
        self.wait_note_contains(1, "first words")
        # Another program puts a plain file where the data folder was.
        shutil.rmtree(self.home.data_folder)
        with open(self.home.data_folder, "w") as f:
            f.write("not a folder")
        self.type(" and more")
        self.manager.tell("save")
        wait_until(lambda: "error shown: Cannot save the note" in self.log_text(), 10, message="the error")
        self.screenshot("logout-save-failed")
        self.key("Return")
        self.assertEqual(self.manager.wait_event("done"), "done 0")
        self.assertIsNone(self.process.poll(), "the program keeps running with the text in its pane")
        # Once the folder can be made again, closing saves everything.
        os.remove(self.home.data_folder)
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "first words and more")


if __name__ == "__main__":
    unittest.main()
