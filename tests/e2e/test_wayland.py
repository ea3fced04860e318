"""Under a Wayland compositor (weston, headless) the program starts, stays up with every
setting that behaves differently there, keeps one writer per data folder, and ends on a
logout with its notes and settings intact. No X server is involved: the X11 parts of the
program must stay out of the way."""

import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import BIN, Home, read_ini, wait_until, write_ini
from notegen import make_note

QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


class Wayland(unittest.TestCase):
    def setUp(self):
        if not shutil.which("weston") or not os.path.exists(QT_WAYLAND_PLUGIN):
            self.skipTest("needs weston and qt6-wayland (scripts/install-deps --test installs them)")
        self.home = Home()
        self.addCleanup(self.home.remove)
        self.env = self.home.apply({k: v for k, v in os.environ.items()
                                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")})
        self.env.update(WAYLAND_DISPLAY="quillory-test", QT_QPA_PLATFORM="wayland", LANG="en_US.UTF-8")
        self.log_path = os.path.join(self.home.root, "quillory.log")
        compositor_log = open(os.path.join(self.home.root, "weston.log"), "wb")
        self.compositor = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=quillory-test",
                                            "--idle-time=0"], env=self.env, stdout=compositor_log,
                                           stderr=compositor_log)
        compositor_log.close()
        self.addCleanup(self.stop, self.compositor)
        wait_until(lambda: os.path.exists(os.path.join(self.home.runtime, "quillory-test")), 10,
                   message="the compositor's socket")

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
        process.wait()

    def start(self):
        log = open(self.log_path, "ab")
        process = subprocess.Popen([BIN], env=self.env, stdout=log, stderr=log)
        log.close()
        self.addCleanup(self.stop, process)
        return process

    def log_text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def test_starts_keeps_one_writer_and_ends_with_notes_and_settings_intact(self):
        data, _ = make_note(200 * 1024, seed=8)
        self.home.write_note(1, data)
        # stay on top, tray icon and transparency all take other paths here than under X11
        write_ini(self.home.settings_path, {"OnTop": "1", "IconInTray": "1", "Transparent": "1",
                                            "Transparency": "12"})
        process = self.start()
        wait_until(lambda: "stays opaque" in self.log_text(), 15, message="the program's start")
        time.sleep(1)
        self.assertIsNone(process.poll(), "the program ended:\n" + self.log_text())

        second = subprocess.run([BIN], env=self.env, capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 0)
        self.assertIsNone(process.poll())

        process.send_signal(signal.SIGTERM)  # a logout
        self.assertEqual(process.wait(timeout=15), 0, self.log_text())
        with open(self.home.note_path(1), "rb") as f:
            self.assertEqual(f.read(), data, "a note nobody typed in was rewritten")
        settings = read_ini(self.home.settings_path)
        self.assertEqual(settings["OnTop"], "1")
        self.assertEqual(settings["Transparency"], "12")
        self.assertNotIn("Segmentation", self.log_text())


if __name__ == "__main__":
    unittest.main()
