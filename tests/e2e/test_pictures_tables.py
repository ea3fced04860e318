"""Pictures and tables stay in a note: shown, kept byte for byte around edits, pasted from the
clipboard, and read by LibreOffice from the saved file."""

import html.parser
import importlib.util
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from harness import QuilloryTestCase, rtf_group_end, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "..", "data", "pictures")

_spec = importlib.util.spec_from_file_location("fixtures", os.path.join(PICTURES, "make-fixtures.py"))
fixtures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fixtures)


def pict_groups(data):
    """Every {\\pict ...} group of RTF bytes (the fixtures hold hex data only)."""
    groups, start = [], 0
    while True:
        start = data.find(b"{\\pict", start)
        if start < 0:
            return groups
        i = rtf_group_end(data, start)
        groups.append(data[start:i + 1])
        start = i + 1


def colour_counts(png_path, box):
    """Pixels near the fixtures' red, blue and green inside box (x, y, w, h) of a screenshot."""
    x, y, w, h = box
    ppm = subprocess.run(["convert", png_path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "ppm:-"],
                         check=True, capture_output=True).stdout
    # P6\n<w> <h>\n255\n<data>
    parts = ppm.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    pixels = parts[3]
    counts = {"red": 0, "blue": 0, "green": 0}
    for i in range(0, width * height * 3, 3):
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        if r > 180 and g < 60 and b < 60:
            counts["red"] += 1
        elif b > 180 and r < 60 and g < 60:
            counts["blue"] += 1
        elif g > 120 and r < 40 and b < 40:
            counts["green"] += 1
    return counts


def libreoffice_convert(source, target_format, outdir):
    """Converts a file with LibreOffice (own profile); returns the converted file's path."""
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
                        target_format, "--outdir", outdir, source],
                       check=True, capture_output=True, timeout=180)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    name = os.path.splitext(os.path.basename(source))[0] + "." + target_format.split(":")[0]
    return os.path.join(outdir, name)


def odt_pictures(path):
    with zipfile.ZipFile(path) as z:
        return [n for n in z.namelist() if n.startswith("Pictures/") and not n.endswith("/")]


class TableCells(html.parser.HTMLParser):
    """The rows of the first table of an HTML file, each a list of cell texts."""

    def __init__(self):
        super().__init__()
        self.rows, self.depth, self.cell = [], 0, None

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.depth += 1
        elif tag == "tr" and self.depth == 1:
            self.rows.append([])
        elif tag == "td" and self.depth == 1:
            self.cell = []
        elif tag in ("p", "br") and self.cell is not None and self.cell:
            self.cell.append("\n")

    def handle_endtag(self, tag):
        if tag == "table":
            self.depth -= 1
        elif tag == "td" and self.cell is not None:
            self.rows[-1].append(" ".join("".join(self.cell).split()))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


@unittest.skipUnless(shutil.which("soffice"), "LibreOffice (soffice) is not installed")
class PicturesAndTables(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="quillory-pictures-")
        cwd = os.getcwd()
        os.chdir(self.work)
        try:
            fixtures.main()
        finally:
            os.chdir(cwd)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.work, ignore_errors=True)

    def fixture(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    def test_wordpad_screenshot_and_png_shown_kept_and_read_by_libreoffice(self):
        original = self.fixture("wordpad-screenshot.rtf")
        self.home.write_note(1, original)
        self.start()
        self.activate()
        # both pictures drawn: their red, blue and green halves are on the screen
        x, y, width, height = self.geometry()

        def painted():
            shot = self.screenshot("pictures-shown")
            counts = colour_counts(shot, (x, y, width, height // 2))
            return counts if min(counts.values()) > 2000 else None
        counts = wait_until(painted, 20, interval=0.5, message="both pictures painted")
        self.assertGreater(counts["red"], 2 * 40 * 60, counts)  # two pictures, 60 x 72 red each at least
        # typing and the autosave leave both picture groups as they were
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(" typed after")
        self.key("ctrl+Home")
        self.type("typed before ")
        wait_until(lambda: b"typed after" in self.note_bytes(1) and b"typed before" in self.note_bytes(1), 30,
                   message="both edits saved")
        saved = self.note_bytes(1)
        kept = pict_groups(saved)
        shown = pict_groups(original)[:2]  # the \nonshppict copy is for readers without pictures
        self.assertEqual(kept, shown)
        recycled = self.home.recycled_folder
        self.assertEqual(os.listdir(recycled) if os.path.isdir(recycled) else [], [],
                         "nothing for the side copy: the note keeps all it held")
        # LibreOffice reads both pictures from the saved note
        copy = os.path.join(self.work, "saved.rtf")
        with open(copy, "wb") as f:
            f.write(saved)
        odt = libreoffice_convert(copy, "odt", os.path.join(self.work, "lo"))
        # the PNG, and the metafile (which LibreOffice keeps with a rendering of its own)
        pictures = odt_pictures(odt)
        self.assertTrue(any(p.endswith(".wmf") for p in pictures), pictures)
        self.assertGreaterEqual(sum(p.endswith(".png") for p in pictures), 1, pictures)

    def test_pasted_png_saved_and_read_by_libreoffice(self):
        png = os.path.join(self.work, "pasted.png")
        with open(png, "wb") as f:
            f.write(fixtures.png())
        self.start()
        self.activate()
        self.type("Before ")
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", png],
                                 env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            owner.wait(timeout=10)  # xclip forks a process that serves the clipboard
            self.key("ctrl+v")
            self.type(" after")
            saved = wait_until(lambda: b"\\pngblip" in self.note_bytes(1) and b"after" in self.note_bytes(1) and self.note_bytes(1),
                               30, message="the pasted picture saved")
        finally:
            subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.env(), check=False)
        self.assertIn(b"\\picwgoal600\\pichgoal450", saved)  # 40 x 30 pixels at 96 per inch
        self.assertEqual(len(pict_groups(saved)), 1)
        copy = os.path.join(self.work, "pasted.rtf")
        with open(copy, "wb") as f:
            f.write(saved)
        odt = libreoffice_convert(copy, "odt", os.path.join(self.work, "lo"))
        self.assertEqual(len(odt_pictures(odt)), 1)

    def test_image_dragged_from_another_program_is_inserted_and_saved(self):
        png = os.path.join(self.work, "dragged.png")
        with open(png, "wb") as f:
            f.write(fixtures.png())
        self.start()
        self.activate()
        self.type("Before the picture")
        # A browser's picture, not a file: it goes into the note where it is dropped, no question asked.
        source = self.start_dragsource("--image", png)
        x, y, _, _ = self.geometry()
        px, py = self.pane_point(1, fraction_y=0.6)
        self.drag_from(source, x + px, y + py)
        saved = wait_until(lambda: b"\\pngblip" in self.note_bytes(1) and self.note_bytes(1), 30,
                           message="the dragged picture saved")
        self.screenshot("picture-dragged")
        self.assertIn(b"Before the picture", saved)
        self.assertIn(b"\\picwgoal600\\pichgoal450", saved)  # 40 x 30 pixels at 96 per inch
        self.assertEqual(len(pict_groups(saved)), 1)
        self.assertEqual([w for w in self.search_windows(name="^Quillory$") if w != self.window], [],
                         "a picture is no file: nothing asks which note to replace")
        self.assertNotIn(b"\\pngblip", self.note_bytes(2))

    def test_word_table_edited_and_read_by_libreoffice(self):
        self.home.write_note(1, self.fixture("word-table.rtf"))
        self.start()
        self.activate()
        self.screenshot("table-shown")
        self.click_pane(1)
        # the first cell: down from the heading line, to its end
        self.key("ctrl+Home", "Down", "End")
        self.type(" name")
        self.key("Tab")  # to the next cell, not a tab character
        self.type("Total ")
        saved = wait_until(lambda: b"Total" in self.note_bytes(1) and self.note_bytes(1), 30, message="the edited table saved")
        self.assertNotIn(b"\\tab", saved)
        copy = os.path.join(self.work, "table.rtf")
        with open(copy, "wb") as f:
            f.write(saved)
        page = libreoffice_convert(copy, "html:HTML (StarWriter)", os.path.join(self.work, "lo"))
        parser = TableCells()
        with open(page, encoding="utf-8", errors="replace") as f:
            parser.feed(f.read())
        self.assertEqual(parser.rows, [
            ["Item name", "Total Amount", "Shop"],
            ["Apples", "6", "Market"],
            ["Bread", "1", "Bakery corner of the street"],
        ])


if __name__ == "__main__":
    unittest.main()
