"""Settings that survive a restart: what the first exit writes, and the window's place,
size and pane proportion coming back."""

import os
import struct
import time
import unittest

from harness import QuilloryTestCase, read_ini, wait_until

STRINGS = ("Left", "Top", "Width", "Height", "Transparency", "OnTop", "IconInTray", "Transparent",
           "RunOnWinStartup", "StoreDataInExeFolder", "WordWrap")


class SettingsPersistence(QuilloryTestCase):
    def test_first_exit_writes_every_value(self):
        self.start()
        wait_until(lambda: self.frame_geometry()[2:] == (500, 600), 5, message="a 500 x 600 window")
        self.assertFalse(os.path.exists(self.home.settings_path), "settings written before exit")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        values = read_ini(self.home.settings_path)
        for name in STRINGS:
            self.assertIsInstance(values.get(name), str, name)
        # the spelling choice is stored beside the program's own values
        self.assertEqual(set(values), set(STRINGS) | {"Divider", "Font", "SpellCheck", "SpellLanguage"})
        self.assertEqual((values["Width"], values["Height"]), ("500", "600"))
        self.assertEqual(values["Transparency"], "15")
        self.assertEqual([values[n] for n in ("OnTop", "IconInTray", "Transparent", "WordWrap")],
                         ["0", "1", "1", "1"])
        self.assertEqual(values["Divider"], bytes.fromhex("cdcccccccccc dc3f".replace(" ", "")))
        font = values["Font"]
        self.assertEqual(len(font), 301)
        self.assertEqual(font[:6], b"\x05Arial")
        self.assertEqual(struct.unpack_from("<i", font, 256)[0], 10)           # points
        self.assertEqual(struct.unpack_from("<I", font, 265)[0], 0xFF000018)   # info background
        self.assertEqual(struct.unpack_from("<I", font, 269)[0], 0xFF00000F)   # button face

    def test_place_size_and_proportion_survive_a_restart(self):
        self.start()
        wait_until(lambda: self.frame_geometry()[2:] == (500, 600), 5, message="the first layout")
        # Resized, then moved by its title bar, then the bar between the panes dragged
        # 80 pixels down.
        x, y, width, height = self.frame_geometry()
        self.x.run(["xdotool", "windowsize", "--sync", self.window, "560", "460"])
        wait_until(lambda: self.geometry()[2:] == (560, 460), 5, message="the new size")
        self.drag((x + 100, y + 8), (-250, -120))
        wait_until(lambda: self.frame_geometry()[:2] == (x - 250, y - 120), 5, message="the new place")
        _, _, width, height = self.geometry()
        bar = round(height * 0.45) + 3
        cx, cy, _, _ = self.geometry()
        self.drag((cx + width // 2, cy + bar), (0, 80))
        time.sleep(0.2)
        frame = self.frame_geometry()
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)

        values = read_ini(self.home.settings_path)
        self.assertEqual(tuple(int(values[n]) for n in ("Left", "Top", "Width", "Height")), frame)
        divider = struct.unpack("<d", values["Divider"])[0]
        self.assertAlmostEqual(divider, (round(height * 0.45) + 80) / height, delta=2 / height)

        self.start()
        wait_until(lambda: self.frame_geometry() == frame, 5, message=f"the window back at {frame}")
        self.screenshot("settings-restored")
        # Just above the moved bar is the upper pane now (the lower one before the drag).
        self.click(width // 2, bar + 80 - 12)
        self.type("above the bar")
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.note_text(1).strip(), "above the bar")
        self.assertFalse(os.path.exists(self.home.note_path(2)))


if __name__ == "__main__":
    unittest.main()
