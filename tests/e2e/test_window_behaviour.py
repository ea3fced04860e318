"""The window at hand: the tray, stay on top, transparency and the minimised start, as a user
meets them under a real window manager and tray host."""

import contextlib
import os
import re
import subprocess
import time
import unittest

from harness import QuilloryTestCase, wait_until, write_ini


def opacity_alpha(xprop_output):
    """_NET_WM_WINDOW_OPACITY as an alpha 0..255, or None when the window has none."""
    match = re.search(r"=\s*(\d+)", xprop_output)
    return round(int(match.group(1)) / 0xFFFFFFFF * 255) if match else None


class WindowTestCase(QuilloryTestCase):
    @contextlib.contextmanager
    def other_program(self):
        """Another program's window on the desktop, for taking the activation away; yields its id."""
        other = subprocess.Popen(["xmessage", "-geometry", "+20+20", "another program"], env=self.x.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            yield wait_until(lambda: self.x.run(["xdotool", "search", "--onlyvisible", "--class", "xmessage"],
                                                check=False).split(), 5, message="xmessage")[0]
        finally:
            other.terminate()
            other.wait()

    def env(self, **extra):
        # The program's debug lines say what it did with the tray; a failure's log shows them.
        return super().env(QT_LOGGING_RULES="quillory.debug=true", **extra)

    def click_tray_icon(self, button):
        icon = wait_until(self.tray_icon, 5, message="the tray icon")
        self.x.run(["xdotool", "mousemove", "--window", icon, "11", "11", "click", str(button)])

    def choose_from_tray_menu(self, first):
        """Opens the tray icon's menu and clicks its first or its last command."""
        menu = self.open_tray_menu()
        _, _, width, height = self.geometry(menu)
        self.screenshot("tray-menu")
        self.x.run(["xdotool", "mousemove", "--window", menu, str(width // 2), str(10 if first else height - 10),
                    "click", "1"])

    def wait_in_tray(self):
        """Waits until the window has left the screen for the tray (icon shown, window unmapped)."""
        def gone():
            states = [self.wm_state(w) for w in self.search_windows(visible=False)]
            return self.tray_icon() and not any(state in ("Normal", "Iconic") for state in states)
        wait_until(gone, 10, message="the window in the tray")
        time.sleep(0.2)  # the window manager has the last word on the window's state
        return self.tray_icon()

    def assert_shown_normally(self):
        self.window = self.wait_window(5)
        self.assertEqual(self.wm_state(), "Normal")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.xprop("_NET_WM_STATE"))


class WindowBehaviour(WindowTestCase):
    def test_transparency_is_applied_on_deactivation_and_kept_on_activation(self):
        self.x.start_compositor()  # opacity shows only with a compositing manager
        self.start()
        with self.other_program() as other_window:
            self.activate()
            self.activate(other_window)  # Quillory loses activation
            wait_until(lambda: opacity_alpha(self.xprop("_NET_WM_WINDOW_OPACITY")) == 191, 5,
                       message="alpha 191 after deactivation")
            self.activate()
            time.sleep(0.3)
            self.assertEqual(opacity_alpha(self.xprop("_NET_WM_WINDOW_OPACITY")), 191)
            self.screenshot("transparent-active")

    def test_without_a_compositing_manager_the_window_stays_opaque(self):
        # No compositing manager: a see-through window could not show, so none is asked for.
        self.start()
        with self.other_program() as other_window:
            self.activate()
            self.activate(other_window)
            time.sleep(0.5)  # deactivation has been handled: the property would be there by now
            self.assertIsNone(opacity_alpha(self.xprop("_NET_WM_WINDOW_OPACITY")))
            self.assertIn("no compositing manager", self.log_text())

            # A compositing manager started later is seen at the next deactivation ...
            self.x.start_compositor()
            self.activate()
            self.activate(other_window)
            wait_until(lambda: opacity_alpha(self.xprop("_NET_WM_WINDOW_OPACITY")) == 191, 5,
                       message="alpha 191 once a compositing manager runs")
            # ... and one that stopped, too.
            self.x.stop_compositor()
            self.activate()
            self.activate(other_window)
            wait_until(lambda: opacity_alpha(self.xprop("_NET_WM_WINDOW_OPACITY")) in (None, 255), 5,
                       message="opaque again without a compositing manager")

    def test_on_top_from_the_settings_file(self):
        write_ini(self.home.settings_path, {"OnTop": "1"})
        self.start()
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.xprop("_NET_WM_STATE"), 5, message="_NET_WM_STATE_ABOVE")

    def test_minimized_start_goes_to_the_tray_and_a_click_brings_it_back(self):
        self.start("-minimized", wait=False)
        icon = self.wait_in_tray()
        self.screenshot("in-tray")
        self.click_tray_icon(1)
        self.assert_shown_normally()
        time.sleep(0.5)  # and it is not sent back to the tray
        self.assert_shown_normally()
        self.assertEqual(self.tray_icon(), icon, "the icon stays once shown")

        # Minimising later goes to the tray as well.
        self.x.run(["xdotool", "windowminimize", "--sync", self.window])
        self.wait_in_tray()
        self.click_tray_icon(1)
        self.assert_shown_normally()

    def test_tray_menu_opens_the_window_and_closes_the_program_with_saving(self):
        self.start()
        self.activate()
        self.type("kept through the tray")
        self.x.run(["xdotool", "windowminimize", "--sync", self.window])
        self.wait_in_tray()
        self.choose_from_tray_menu(first=True)  # Open "Quillory"
        self.assert_shown_normally()
        self.x.run(["xdotool", "windowminimize", "--sync", self.window])
        self.wait_in_tray()
        self.choose_from_tray_menu(first=False)  # Close
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "kept through the tray")
        self.assertTrue(os.path.exists(self.home.settings_path))

    def test_without_icon_in_tray_the_window_minimises_normally(self):
        write_ini(self.home.settings_path, {"IconInTray": "0"})
        self.start()
        self.x.run(["xdotool", "windowminimize", "--sync", self.window])
        wait_until(lambda: self.wm_state() == "Iconic", 5, message="the window minimised")
        time.sleep(0.3)
        self.assertIsNone(self.tray_icon())
        self.activate()
        self.assert_shown_normally()


class WithoutTrayHost(WindowTestCase):
    tray = False

    def test_minimized_start_without_a_tray_stays_reachable(self):
        self.start("-minimized", wait=False)
        def iconic():
            found = [w for w in self.search_windows(visible=False) if self.wm_state(w) == "Iconic"]
            return found[0] if found else None
        self.window = wait_until(iconic, 10, message="the window minimised to the task bar")
        time.sleep(0.3)
        self.assertEqual(self.wm_state(), "Iconic", "the window was hidden with nowhere to come back from")
        self.activate()
        self.assert_shown_normally()


if __name__ == "__main__":
    unittest.main()
