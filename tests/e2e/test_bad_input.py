"""Bad input never crashes the program or costs a word: odd note files, odd paths, odd
command lines."""

import os
import tempfile
import unittest

from harness import rtf_group_end, Home, QuilloryTestCase, SOURCE_DIR, wait_until
from notegen import make_note


class BadNoteFiles(QuilloryTestCase):
    CASES = {
        "empty": b"",
        "binary garbage": bytes(range(256)) * 64,
        "invalid UTF-8 text": b"caf\xe9 na\xefve \xff\xfe\xfd plain text",
        "deep nesting": b"{\\rtf1 " + b"{" * 100000 + b"deep" + b"}" * 100000 + b"}",
    }

    def test_each_bad_note_opens_and_stays_untouched_until_typed_in(self):
        for name, data in self.CASES.items():
            with self.subTest(name):
                self.home.write_note(1, data)
                self.start()
                self.assertIsNone(self.process.poll())
                self.close_window()
                self.assertEqual(self.wait_exit(), 0)
                with open(self.home.note_path(1), "rb") as f:
                    self.assertEqual(f.read(), data, "a note nobody typed in was rewritten")

    def test_a_text_note_with_invalid_utf8_keeps_its_characters(self):
        self.home.write_note(2, b"caf\xe9 cr\xe8me")  # Windows-1252, as old notes from Windows are
        self.start()
        self.click_pane(2)
        self.key("ctrl+End")
        self.type(" ok")
        self.terminate()
        self.assertIn("café crème ok", self.note_text(2))


class HugeNote(QuilloryTestCase):
    def test_a_50_mb_note_opens_takes_typing_and_keeps_every_paragraph(self):
        data, text = make_note(50 * 1024 * 1024, seed=5)
        self.home.write_note(2, data)
        self.start()
        self.click_pane(2)
        self.key("ctrl+Home")
        self.type("first ")
        # Keys wait in the X queue while the note loads; the autosave shows they all arrived.
        wait_until(lambda: self.note_saved_with(2, b"first "), 60, message="the autosave")
        self.assertEqual(self.terminate(timeout=60), 0)
        saved = self.note_text(2)
        self.assertEqual(saved.strip(), "first " + text)

    def note_saved_with(self, note, start):
        with open(self.home.note_path(note), "rb") as f:
            return start in f.read(4096)


class NoteWithAnEmbeddedObject(QuilloryTestCase):
    def test_the_object_stays_in_the_note_and_nothing_is_put_aside(self):
        # the pane shows the object's picture and keeps the object itself for the note file
        corpus = os.path.join(SOURCE_DIR, "tests", "data", "rtf-corpus", "richedit10-ole-object-pict-wmetafile8.rtf")
        with open(corpus, "rb") as f:
            original = f.read()
        start = original.index(b"{\\object")
        group = original[start:rtf_group_end(original, start) + 1]
        self.home.write_note(1, original)
        self.start()
        self.activate()
        self.key("ctrl+End")
        self.type(" added")
        self.wait_note_contains(1, "added")
        with open(self.home.note_path(1), "rb") as f:
            self.assertIn(group, f.read())
        self.assertEqual([w for w in self.search_windows() if w != self.window], [], "no message")
        self.assertFalse(os.path.isdir(self.home.recycled_folder) and os.listdir(self.home.recycled_folder))


class OddPaths(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.home.remove()
        root = tempfile.mkdtemp(prefix="quillory home 'q\" é ")
        self.home = Home(root)
        self.log_path = os.path.join(root, "quillory.log")

    def test_a_home_with_blanks_quotes_and_accents(self):
        self.start()
        self.activate()
        self.type("odd path")
        self.wait_note_contains(1, "odd path")
        self.assertIn(" é ", self.home.note_path(1))


class CommandLine(QuilloryTestCase):
    def test_unknown_and_very_long_arguments_start_normally(self):
        for args in (["--bogus", "-x"], ["x" * 100000], ["-MINIMIZEDX"]):
            with self.subTest(args=args[0][:20]):
                self.start(*args)
                self.assertNotIn("Iconic", self.xprop("WM_STATE"))
                self.close_window()
                self.assertEqual(self.wait_exit(), 0)



class BadSettings(QuilloryTestCase):
    def test_a_settings_file_full_of_nonsense_still_shows_both_notes_and_is_mended(self):
        import random
        import struct

        from harness import read_ini, write_ini
        rng = random.Random(3)
        font = bytearray(rng.randrange(256) for _ in range(301))
        font[0] = 255                                      # a 255-character name of random bytes
        struct.pack_into("<i", font, 256, 12)              # a usable size, so the record is applied
        struct.pack_into("<i", font, 293, 7)               # ActiveNote 7
        struct.pack_into("<i", font, 297, 10 ** 6)         # ActiveCaret far past the end
        write_ini(self.home.settings_path, {
            "OnTop": "yes", "IconInTray": "", "Transparent": "1", "WordWrap": "maybe",
            "Left": "-40000", "Top": "99999", "Width": "-5", "Height": "0",
            "Transparency": "999", "Divider": struct.pack("<d", float("nan")), "Font": bytes(font),
        })
        for note in (1, 2):
            self.home.write_note(note, b"{\\rtf1\\ansi\\deff0 note %d text}" % note)
        self.start()
        x, y, width, height = self.frame_geometry()
        self.assertGreater(width, 90)
        self.assertGreater(height, 55)
        self.assertTrue(0 <= x < 1280 and 0 <= y < 1024, f"window off screen at {x}, {y}")
        self.screenshot("bad-settings")
        self.activate()
        self.key("ctrl+End")
        self.type(" typed")
        self.assertEqual(self.terminate(), 0)
        self.assertTrue("note 1 text" in self.note_text(1) or "note 2 text" in self.note_text(2))
        self.assertIn("typed", self.note_text(1) + self.note_text(2))
        values = read_ini(self.home.settings_path)
        self.assertEqual(len(values["Font"]), 301)
        self.assertEqual(len(values["Divider"]), 8)
        divider = struct.unpack("<d", values["Divider"])[0]
        self.assertTrue(0 < divider < 1, divider)
        self.assertIn(struct.unpack_from("<i", values["Font"], 293)[0], (1, 2))


if __name__ == "__main__":
    unittest.main()
