"""Drawings and symbol fonts in a note: a WMF chart, an EMF diagram Word wrote, a Wingdings
smiley and a Macintosh picture holding a bitmap are drawn (not boxed), and the saved note keeps
their bytes."""

import os
import subprocess
import unittest

import metafiles
from harness import QuilloryTestCase, wait_until
from test_pictures_tables import colour_counts, pict_groups


class WindowsDrawings(QuilloryTestCase):
    def saved(self, note):
        try:
            with open(self.home.note_path(note), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def test_chart_diagram_and_smiley_drawn_and_kept(self):
        diagram = metafiles.shared_diagram()
        if diagram is None:
            self.skipTest("the shared documents (QUILLORY_SAMPLES_DIR) are not here")
        original = metafiles.note(diagram)
        self.home.write_note(1, original)
        self.start()
        self.activate()
        x, y, width, height = self.geometry()

        def office_blue(shot):
            """Pixels of the diagram's fill (Office's blue, 68 114 196)."""
            ppm = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "ppm:-"],
                                 check=True, capture_output=True).stdout
            pixels = ppm.split(b"\n", 3)[3]
            return sum(1 for i in range(0, len(pixels) - 2, 3)
                       if 45 < pixels[i] < 95 and 90 < pixels[i + 1] < 140 and pixels[i + 2] > 170)

        def drawn():
            shot = self.screenshot("metafiles-shown")
            counts = colour_counts(shot, (x, y, width, height))
            return (shot, counts) if min(counts.values()) > 500 and office_blue(shot) > 5000 else None
        shot, counts = wait_until(drawn, 30, interval=0.5, message="the chart and the diagram drawn")
        # the chart's three bars (red, blue, green): far more of each colour than a framed box
        # with a label would show; the diagram, below them: its blue over the width it has (the
        # pane shows its upper part), where a framed box would show none
        self.assertGreater(counts["red"], 800, counts)
        self.assertGreater(counts["green"], 800, counts)
        self.assertGreater(counts["blue"], 800, counts)
        self.assertGreater(office_blue(shot), 15000)
        # the smiley: the orange of its strokes, in the first line
        orange = 0
        ppm = subprocess.run(["convert", shot, "-crop", f"{width}x{height // 3}+{x}+{y}", "+repage", "ppm:-"],
                             check=True, capture_output=True).stdout
        parts = ppm.split(b"\n", 3)
        pixels = parts[3]
        for i in range(0, len(pixels) - 2, 3):
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if r > 180 and 80 < g < 160 and b < 60:
                orange += 1
        self.assertGreater(orange, 100, "the smiley is drawn")
        # an edit and the autosave keep both drawings' groups and the smiley's font and code
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(" typed")
        saved = wait_until(lambda: b"typed" in self.saved(1) and self.saved(1), 30, message="the edit saved")
        self.assertEqual(pict_groups(saved), pict_groups(original))
        # the smiley stays Wingdings' glyph J (U+F04A, where Windows keeps symbol glyphs)
        self.assertRegex(saved, rb"\{\\f1\\fnil\\fcharset0 Wingdings;\}")
        self.assertIn(b"\\f1\\fs60\\cf1\\u-4022?", saved)

    def test_mac_picture_holding_a_bitmap_drawn_and_kept(self):
        original = metafiles.mac_note()
        self.home.write_note(1, original)
        self.start()
        self.activate()
        x, y, width, height = self.geometry()

        def drawn():
            shot = self.screenshot("macpict-shown")
            counts = colour_counts(shot, (x, y, width, height))
            return counts if min(counts["red"], counts["blue"]) > 5000 else None
        # 240 x 60 pixels: half of them red, half blue (a framed box would show neither)
        counts = wait_until(drawn, 30, interval=0.5, message="the Mac picture drawn")
        self.assertGreater(counts["red"], 6000, counts)
        self.assertGreater(counts["blue"], 6000, counts)
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(" typed")
        saved = wait_until(lambda: b"typed" in self.saved(1) and self.saved(1), 30, message="the edit saved")
        self.assertEqual(pict_groups(saved), pict_groups(original))


if __name__ == "__main__":
    unittest.main()
