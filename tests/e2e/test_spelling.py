"""Spelling checked as you type: the red line under a misspelled word, the note menu's
suggestions, the personal dictionary across a restart, and a second language."""

import os
import re
import subprocess
import unittest

from harness import QuilloryTestCase, wait_until

DICTIONARIES = "/usr/share/hunspell"
RED = (255, 0, 0)


def installed_dictionaries():
    if not os.path.isdir(DICTIONARIES):
        return []
    names = {f[:-4] for f in os.listdir(DICTIONARIES) if f.endswith(".dic")}
    return sorted(n for n in names if os.path.exists(os.path.join(DICTIONARIES, n + ".aff")))


class Spelling(QuilloryTestCase):
    def setUp(self):
        dictionaries = installed_dictionaries()
        if "en_US" not in dictionaries or "de_DE" not in dictionaries:
            self.skipTest("the English and German Hunspell dictionaries are not installed "
                          "(hunspell-en-us, hunspell-de-de)")
        super().setUp()

    # ---- the first line of the upper note, as pixels ----

    def first_line(self):
        """The first line of note 1 on screen: {(x, y): (r, g, b)} in client coordinates."""
        path = os.path.join(self.home.root, "line.png")
        self.x.screenshot(path)
        left, top, width, _ = self.geometry()
        band = (width // 2, 40)
        out = subprocess.run(["convert", path, "-crop", f"{band[0]}x{band[1]}+{left}+{top}", "+repage",
                              "-depth", "8", "txt:-"], capture_output=True, text=True, check=True).stdout
        pixels = {}
        for match in re.finditer(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", out, re.M):
            x, y, r, g, b = map(int, match.groups())
            pixels[(x, y)] = (r, g, b)
        return pixels

    @staticmethod
    def words_and_marks(pixels):
        """The runs of columns holding text (words, split at gaps of 3 pixels or more) and the
        columns holding red."""
        dark = sorted({x for (x, y), (r, g, b) in pixels.items() if r + g + b < 400 and (r, g, b) != RED})
        red = sorted({x for (x, y), colour in pixels.items() if colour == RED})
        runs = []
        for x in dark:
            if runs and x - runs[-1][1] < 4:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        return runs, red

    def text_row(self, pixels):
        rows = sorted({y for (x, y), (r, g, b) in pixels.items() if r + g + b < 400 and (r, g, b) != RED})
        return (rows[0] + rows[-1]) // 2

    def wait_marks(self, count_words, message):
        """Waits until the first line shows count_words words and some red; returns them."""
        def ready():
            runs, red = self.words_and_marks(self.first_line())
            return (runs, red) if len(runs) == count_words and red else None
        return wait_until(ready, 20, interval=0.3, message=message)

    def assert_marked(self, runs, red, marked):
        for index, (start, end) in enumerate(runs):
            under = [x for x in red if start - 3 <= x <= end + 3]
            if index in marked:
                self.assertGreater(len(under), (end - start) // 2, f"word {index} has its red line")
            else:
                self.assertEqual(under, [], f"word {index} has no red line")
        self.assertTrue(all(any(s - 3 <= x <= e + 3 for s, e in runs) for x in red), "red only under words")

    def right_click_word(self, runs, index):
        pixels = self.first_line()
        start, end = runs[index]
        self.click((start + end) // 2, self.text_row(pixels), button=3)
        return self.wait_popup_menu()

    # ---- tests ----

    def test_misspelled_word_is_marked_and_corrected_from_the_menu(self):
        self.start()
        self.activate()
        self.type("teh quick")
        runs, red = self.wait_marks(2, 'a red line under "teh"')
        self.assert_marked(runs, red, {0})
        self.screenshot("spelling-marked")

        self.right_click_word(runs, 0)
        self.screenshot("spelling-menu")
        self.key("Down", "Return")  # the first item: the likeliest suggestion
        self.wait_note_contains(1, "the quick")
        self.assertNotIn("teh", self.note_text(1))
        runs, red = self.words_and_marks(self.first_line())
        self.assertEqual(red, [])

    def test_added_word_stays_unmarked_after_a_restart(self):
        self.start()
        self.activate()
        self.type("zorblax wrnog")
        self.key("Home")  # the caret leaves the last word
        runs, red = self.wait_marks(2, "red lines under both words")
        self.assert_marked(runs, red, {0, 1})
        self.right_click_word(runs, 0)
        self.key("a")  # Add to dictionary
        words = os.path.join(self.home.config, "Marrowby", "quillory-words.txt")
        wait_until(lambda: os.path.exists(words), 10, message="the personal dictionary")
        with open(words, encoding="utf-8") as f:
            self.assertEqual(f.read(), "zorblax\n")
        wait_until(lambda: self._quiet_marked({1}), 10, interval=0.3, message='only "wrnog" marked')
        self.wait_note_contains(1, "zorblax wrnog")

        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.start()
        self.activate()
        runs, red = self.wait_marks(2, "a red line after the restart")
        self.assert_marked(runs, red, {1})
        self.screenshot("spelling-after-restart")

    def _quiet_marked(self, marked):
        runs, red = self.words_and_marks(self.first_line())
        try:
            self.assert_marked(runs, red, marked)
            return True
        except AssertionError:
            return False

    def test_second_language_marks_an_english_word(self):
        self.start()
        self.activate()
        self.type("quick teh")
        self.key("Home")
        runs, red = self.wait_marks(2, 'a red line under "teh"')
        self.assert_marked(runs, red, {1})

        # Spelling > German (Germany), from the keyboard: the submenu opens on its first item.
        self.key("shift+F10")
        self.wait_popup_menu()
        self.choose_menu_item("Spelling")
        index = installed_dictionaries().index("de_DE")
        self.key(*["Down"] * (index + 1), "Return")
        wait_until(lambda: self._quiet_marked({0, 1}), 20, interval=0.3, message='"quick" marked in German')
        self.screenshot("spelling-german")

        # The choice is a setting of its own, kept beside the others.
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        with open(self.home.settings_path, encoding="utf-8") as f:
            settings = f.read()
        self.assertIn("SpellLanguage=de_DE", settings)
        self.assertIn("SpellCheck=1", settings)


if __name__ == "__main__":
    unittest.main()
