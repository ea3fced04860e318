"""What a Word document holds beyond text stays in the note: a floating picture, an embedded
object, a footnote and a header are shown (or kept unseen), survive typing and the autosave, and
the footnote's text shows when the pointer rests on its number."""

import importlib.util
import os
import unittest

from harness import QuilloryTestCase, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "..", "data", "pictures")

_spec = importlib.util.spec_from_file_location("fixtures", os.path.join(PICTURES, "make-fixtures.py"))
fixtures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fixtures)


def wait_until_or_none(predicate, timeout):
    try:
        return wait_until(predicate, timeout, interval=0.3)
    except AssertionError:
        return None


def hex_of(data):
    return data.hex().encode()


def word_note():
    """A note as Word writes one: its header, a footnote on the first word, a floating picture
    and an Excel object with its result picture."""
    png = hex_of(fixtures.png())
    header = b"{\\header\\pard\\plain Quarterly report\\par}"
    footnote = b"{\\*\\footnote\\pard\\plain{\\super\\chftn} Figures as of March, unaudited.}"
    shape = (b"{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1800\\shpbottom1080{\\sp{\\sn shapeType}{\\sv 75}}"
             b"{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1800\\pichgoal1080 " + png + b"}}}}{\\shprslt }}")
    obj = (b"{\\object\\objemb{\\*\\objclass Excel.Sheet.12}\\objw1800\\objh1080{\\*\\objdata 0105000002000000"
           b"0f000000457863656c2e53686565742e3132}{\\result{\\pict\\pngblip\\picwgoal1800\\pichgoal1080 " + png + b"}}}")
    body = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}" + header +
            b"\\pard\\f0\\fs40 Sales{\\super\\chftn}" + footnote + b" rose.\\par\\fs20 " + shape + b" and " + obj +
            b"\\par}")
    return body, [header, footnote, shape, obj]


class KeptGroups(QuilloryTestCase):

    def test_word_groups_survive_typing_and_autosave_and_footnote_shows_its_text(self):
        original, groups = word_note()
        self.home.write_note(1, original)
        self.start()
        self.activate()
        # The footnote's text on its number: the number follows "Sales" at the top left.
        before = len(self.visible_windows())
        # The number follows "Sales" (20 pt) at the pane's top left.
        left, top, _, _ = self.geometry()
        for dx in (70, 73, 76):  # wherever the font puts it, one of these is on the raised "1"
            self.x.run(["xdotool", "mousemove", str(left + dx), str(top + 10)])
            if wait_until_or_none(lambda: len(self.visible_windows()) > before, 4):
                break
        self.assertGreater(len(self.visible_windows()), before, "a tooltip window on the footnote's number")
        self.screenshot("footnote-tooltip")
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(" Typed at the end")
        wait_until(lambda: b"Typed at the end" in self.note_bytes(1), 30, message="the edit saved")
        saved = self.note_bytes(1)
        for group in groups:
            self.assertIn(group, saved, group[:40])
        self.assertNotIn(b"1{\\*\\footnote", saved, "the footnote's number is written as \\chftn")
        recycled = self.home.recycled_folder
        self.assertEqual(os.listdir(recycled) if os.path.isdir(recycled) else [], [],
                         "nothing for the side copy: the note keeps all it held")

    def visible_windows(self):
        return self.x.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                          check=False).split()


if __name__ == "__main__":
    unittest.main()
