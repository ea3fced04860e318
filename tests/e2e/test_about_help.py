"""The About box from the menus, the help page through the desktop's opener, and the program
as it is installed: a runnable copy under a prefix, its menu entry, icons and help page."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BIN, FakeOpener, QuilloryTestCase, SOURCE_DIR, file_url, wait_until

BUILD_DIR = os.environ.get("QUILLORY_BUILD_DIR", os.path.dirname(BIN))


class MenuDriving(QuilloryTestCase):
    """Picks items of the note's right-click menu from its end with the keyboard:
    ... Help with this program, About this program, -, Close."""

    def pick_from_menu_end(self, steps_up):
        self.click_pane(1, button=3)
        self.wait_popup_menu()
        self.key(*(["Up"] * steps_up), "Return")

    def about_windows(self):
        # xdotool joins --pid and --name with "or": check the title itself.
        return [w for w in self.search_windows(name="^About this program$")
                if '"About this program"' in self.xprop("_NET_WM_NAME", window=w)]

    def about_window(self, timeout=10):
        return wait_until(lambda: (self.about_windows() or [None])[0], timeout, message="the About box")


class AboutBox(MenuDriving):
    def test_about_from_the_note_menu_opens_below_the_windows_middle(self):
        self.start()
        wait_until(lambda: self.frame_geometry()[2:] == (500, 600), 15, message="the framed main window")
        main_x, main_y, main_width, _ = self.frame_geometry()
        # The window carries the program's icon (the tray uses the same), given just after the
        # first paint.
        wait_until(lambda: "Icon (16 x 16)" in self.xprop("-len", "8", "_NET_WM_ICON"), 5,
                   message="the window's icon")
        self.activate()
        self.pick_from_menu_end(2)
        about = self.about_window()
        # A default build has no pages and no address: those two rows close up (265 - 2 x 43).
        wait_until(lambda: self.geometry(about)[2:] == (377, 179), 5, message="a 377 x 179 box")
        x, y, _, _ = self.frame_geometry(about)
        self.assertEqual((x, y), (main_x + main_width // 2, main_y + 100))
        shot = self.screenshot("about-box")
        self.assertTrue(os.path.getsize(shot) > 0)
        # Enter is OK: the box closes and the notes are still there to type into.
        self.key("Return")
        wait_until(lambda: not self.about_windows(), 5, message="the box to close")
        self.activate()
        self.type("still here")
        self.close_window()
        self.wait_exit()
        self.assertIn("still here", self.note_text(1))

    def test_about_from_the_tray_menu(self):
        self.start()
        self.activate()
        self.x.run(["xdotool", "windowminimize", "--sync", self.window], check=False)
        self.open_tray_menu()
        # Open "Quillory", Settings, About this program, Close: up twice from the end.
        self.key("Up", "Up", "Return")
        about = self.about_window()
        self.screenshot("about-box-from-tray")
        self.assertEqual(self.geometry(about)[2:], (377, 179))
        self.activate(about)
        self.key("Escape")
        wait_until(lambda: not self.about_windows(), 5, message="the box to close")


class Help(MenuDriving):
    def setUp(self):
        super().setUp()
        self.opener = FakeOpener(self.home.root)

    def page(self):
        page = os.path.join(os.path.dirname(os.path.realpath(BIN)), "quillory help.html")
        self.assertTrue(os.path.isfile(page), "the build puts the help page beside the program")
        return page

    def test_the_menu_asks_the_desktop_to_open_the_page_beside_the_program(self):
        page = self.page()
        self.start(env=self.opener.env(self.env()))
        self.activate()
        self.pick_from_menu_end(3)
        self.assertEqual(self.opener.wait_opened(1), [file_url(page)])

    def test_f1_opens_the_page(self):
        page = self.page()
        self.start(env=self.opener.env(self.env()))
        self.activate()
        self.key("F1")
        self.assertEqual(self.opener.wait_opened(1), [file_url(page)])

    def test_without_any_opener_the_page_shows_in_a_window_of_its_own(self):
        self.page()
        env = self.opener.env(self.env())
        env["PATH"] = os.path.join(self.home.root, "nothing-on-path")  # no xdg-open, no browser
        self.start(env=env)
        self.activate()
        self.key("F1")
        help_window = self.wait_named_window("^Quillory [Hh]elp$")
        self.screenshot("help-own-window")
        self.assertEqual(self.opener.opened(), [])
        self.activate(help_window)
        self.key("Escape")
        wait_until(lambda: not self.search_windows("^Quillory [Hh]elp$"), 5, message="the help window to close")
        self.assertIsNone(self.process.poll())

    def test_a_missing_page_is_said(self):
        # A copy of the program without its page beside it.
        folder = os.path.join(self.home.root, "bare")
        os.makedirs(folder)
        program = os.path.join(folder, "quillory")
        shutil.copy(BIN, program)
        self.start(env=self.opener.env(self.env()), program=program)
        self.activate()
        self.pick_from_menu_end(3)
        def message_boxes():
            return [w for w in self.search_windows(name="^Quillory$")
                    if "_NET_WM_WINDOW_TYPE_DIALOG" in self.xprop("_NET_WM_WINDOW_TYPE", window=w)]
        message = wait_until(message_boxes, 10, message="the message box")
        self.screenshot("help-missing")
        self.assertEqual(self.opener.opened(), [])
        self.key("Return")
        wait_until(lambda: not message_boxes(), 5, message="the message to close")


class Installed(QuilloryTestCase):
    """cmake --install into a temporary prefix (with a blank in it) gives a desktop program."""

    def setUp(self):
        super().setUp()
        self.prefix = os.path.join(self.home.root, "my prefix")
        manifest = os.path.join(BUILD_DIR, "install_manifest.txt")
        self.saved_manifest = None
        if os.path.exists(manifest):
            with open(manifest, "rb") as f:
                self.saved_manifest = f.read()
        result = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", self.prefix],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(manifest) as f:
            self.installed = [line.strip() for line in f if line.strip()]
        if self.saved_manifest is None:
            os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(self.saved_manifest)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_installed_program_runs_finds_its_page_and_uninstalls(self):
        link = self.path("bin", "quillory")
        real = self.path("libexec", "quillory", "quillory")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.path.realpath(link), os.path.realpath(real))
        result = subprocess.run([link, "--version"], capture_output=True, text=True, timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.strip(), "Quillory 1.45")
        page = self.path("libexec", "quillory", "quillory help.html")
        self.assertTrue(os.path.isfile(page))

        desktop = self.path("share", "applications", "quillory.desktop")
        check = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        with open(desktop) as f:
            entry = f.read()
        self.assertIn(f'\nExec="{link}"\n', entry)
        self.assertIn("\nIcon=quillory\n", entry)
        for size in (16, 24, 32, 48, 64, 128, 256):
            self.assertTrue(os.path.isfile(self.path("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                                     "quillory.png")), size)
        self.assertTrue(os.path.isfile(self.path("share", "icons", "hicolor", "scalable", "apps", "quillory.svg")))

        # Started through the link in bin, as the menu entry does, its help command finds the page.
        opener = FakeOpener(self.home.root)
        self.start(env=opener.env(self.env()), program=link)
        self.activate()
        self.click_pane(1, button=3)
        self.wait_popup_menu()
        self.key("Up", "Up", "Up", "Return")
        self.assertEqual(opener.wait_opened(1), [file_url(page)])
        self.close_window()
        self.wait_exit()

        # The uninstall script removes what was installed, the program's folder with it.
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as manifest:
            manifest.write("\n".join(self.installed) + "\n")
        try:
            result = subprocess.run(["cmake", f"-DMANIFEST={manifest.name}", "-P",
                                     os.path.join(SOURCE_DIR, "cmake", "uninstall.cmake")],
                                    capture_output=True, text=True, timeout=60)
        finally:
            os.remove(manifest.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([p for p in self.installed if os.path.lexists(p)], [])
        self.assertFalse(os.path.exists(self.path("libexec", "quillory")))
        self.assertFalse(os.path.exists(self.path("share", "doc", "quillory")))


if __name__ == "__main__":
    unittest.main()
