"""Pasting what other programs copied. HTML that names files or addresses opens none of them;
a page copied in Chromium and a document copied in LibreOffice Writer (select all, Ctrl+C, as a
person does) land with every list label and every table cell within the pane, LibreOffice reads
the saved note with the same text and labels, and the panes look the same after a restart."""

import base64
import importlib.util
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from harness import ARTIFACTS, QuilloryTestCase, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "fixtures", os.path.join(HERE, "..", "data", "pictures", "make-fixtures.py"))
fixtures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fixtures)


class WatchedPipe:
    """A named pipe that records whether anyone opened it to read. A writer waits on it in a
    thread, so a reader gets the end at once and never hangs."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path)
        self.opened = False
        self.released = False
        self.thread = threading.Thread(target=self._wait, daemon=True)
        self.thread.start()

    def _wait(self):
        fd = os.open(self.path, os.O_WRONLY)
        if not self.released:
            self.opened = True
        os.close(fd)

    def release(self):
        self.released = True
        try:
            fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            fd = None
        self.thread.join(5)
        if fd is not None:
            os.close(fd)


def unspaced(data):
    return re.sub(rb"\s+", b"", data).lower()


class ClipboardCase(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.helpers = []

    def tearDown(self):
        for process in self.helpers:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        super().tearDown()

    def targets(self):
        return self.x.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], check=False)

    def offer(self, target, path):
        """Offers a file's bytes on the clipboard; xclip keeps serving them."""
        process = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", target, "-i", path],
                                   env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(process)
        wait_until(lambda: target in self.targets(), 5, message=target + " on the clipboard")


class PastedHtmlOpensNothing(ClipboardCase):
    def test_pictures_and_style_sheets_named_by_html_are_not_opened(self):
        folder = self.home.root
        pipe = WatchedPipe(os.path.join(folder, "pipe"))
        self.addCleanup(pipe.release)
        local = os.path.join(folder, "local.png")
        with open(local, "wb") as f:
            f.write(fixtures.png())
        with open(os.path.join(folder, "red.css"), "w") as f:
            f.write("p { color: #ff0000 }")
        html = os.path.join(folder, "copied.html")
        with open(html, "w") as f:
            f.write("<html><head><link rel=\"stylesheet\" href=\"file://%s/pipe\">"
                    "<link rel=\"stylesheet\" href=\"file://%s/red.css\"></head><body>"
                    "<p>Pasted <img src=\"file://%s/pipe\"> <img src=\"file:///dev/zero\">"
                    " <img src=\"file://%s\" alt=\"Local logo\"> <img src=\"pipe\"> words</p>"
                    "</body></html>" % (folder, folder, folder, local))
        self.start()
        self.activate()
        self.type("Typed first ")
        self.offer("text/html", html)
        self.key("ctrl+v")
        self.type(" typed after")
        self.wait_note_contains(1, "typed after", timeout=30)
        shot = self.screenshot("paste-opens-nothing")
        self.assertIsNone(self.process.poll(), "the program ended")
        self.assertFalse(pipe.opened, "the paste opened the named pipe")
        saved = self.note_bytes(1)
        self.assertNotIn(fixtures.png().hex().encode(), unspaced(saved), "the local picture was copied in")
        self.assertNotIn(b"\\red255\\green0\\blue0", saved, "the local style sheet was read")
        # each picture not carried shows as a box in its place
        self.assertEqual(saved.count(b"{\\pict"), 4, shot)
        self.assertIn("Pasted", self.note_text(1))
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)


# A page with what people copy: headings, bold and coloured text, a bullet list, a numbered list
# with a nested level, a numbered list that starts at 5, a 3 x 4 table with a merged cell, a
# picture and a link.
def fixture_page(picture_png):
    picture = base64.b64encode(picture_png).decode()
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Paste fixture</title></head>
<body style="font-family: 'DejaVu Sans'; font-size: 15px">
<h1>Trip plan</h1>
<p>Pack <b>warm boots</b> and <span style="color:#c00000">red gloves</span>, see
<a href="https://example.org/trip">the trip page</a>.</p>
<h2>Packing</h2>
<ul><li>Boots</li><li>Gloves</li><li>Scarf</li></ul>
<ol><li>Book train</li><li>Book hotel<ol><li>Ask for quiet room</li><li>Late arrival</li></ol></li>
<li>Pay deposit</li></ol>
<p>On the way</p>
<ol start="5"><li>Check in</li><li>Check out</li></ol>
<table border="1" style="width:900px">
<tr><th>Day</th><th>Place</th><th>Cost</th></tr>
<tr><td>Monday</td><td>Basel</td><td>120</td></tr>
<tr><td>Tuesday</td><td colspan="2">Lucerne and back</td></tr>
<tr><td>Wednesday</td><td>Bern</td><td>95</td></tr>
</table>
<p>Map <img src="data:image/png;base64,{picture}" alt="map"> end of page.</p>
</body></html>
"""


LABELS = ["Boots", "Gloves", "Scarf", "Book train", "Book hotel", "Ask for quiet room", "Late arrival",
          "Pay deposit", "Check in", "Check out"]
CELLS = ["Day", "Place", "Cost", "Monday", "Basel", "120", "Tuesday", "Lucerne and back", "Wednesday", "Bern",
         "95"]


def libreoffice_profile(root):
    """A LibreOffice profile that starts without the tip of the day or the first-run wizard."""
    user = os.path.join(root, "user")
    os.makedirs(user, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse">
<value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse">
<value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse">
<value>true</value></prop></item>
</oor:items>
""")
    return "file://" + root


def libreoffice_text(rtf_path, outdir, kind="txt:Text (encoded):UTF8", suffix=".txt"):
    """The note as LibreOffice reads it, as text (list labels included) or as another kind."""
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
                        kind, "--outdir", outdir, rtf_path],
                       check=True, capture_output=True, timeout=180)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    with open(os.path.join(outdir, os.path.splitext(os.path.basename(rtf_path))[0] + suffix),
              encoding="utf-8-sig") as f:
        return f.read()


class CopiedFromRealPrograms(ClipboardCase):
    def setUp(self):
        super().setUp()
        self.work = os.path.join(self.home.root, "work")
        os.makedirs(self.work)
        self.page = os.path.join(self.work, "page.html")
        with open(self.page, "w") as f:
            f.write(fixture_page(fixtures.png()))

    def program_window(self, pattern, timeout):
        def search():
            try:  # a program starting up can keep the X server busy for a while
                return self.x.run(["xdotool", "search", "--onlyvisible", "--name", pattern], check=False).split()
            except subprocess.TimeoutExpired:
                return []
        return wait_until(search, timeout, message=pattern)[0]

    def copy_all(self, window, target):
        """Select all and Ctrl+C in another program's window, as a person does."""
        self.x.run(["xdotool", "windowactivate", "--sync", window], check=False)
        x, y, width, height = self.geometry(window)
        self.x.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 3), "click", "1"])
        time.sleep(0.3)
        self.x.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"])
        time.sleep(0.3)
        self.x.run(["xdotool", "key", "--clearmodifiers", "ctrl+c"])
        wait_until(lambda: target in self.targets(), 20, message=target + " on the clipboard")

    def paste_into(self, note):
        self.activate()
        self.click_pane(note)
        self.key("ctrl+End")
        self.key("ctrl+v")

    def panes_shot(self, name):
        x, y, width, height = self.geometry()
        path = os.path.join(ARTIFACTS, name + ".png")
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.x.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", path])
        return path

    def check_saved_note(self, note, name):
        saved = wait_until(lambda: b"Pay deposit" in self.note_bytes(note) and self.note_bytes(note), 30,
                           message="the pasted note saved")
        # every table fits the pane: no row's right edge beyond the pane's width
        _, _, width, _ = self.geometry()
        for edge in re.findall(rb"\\cellx(\d+)", saved):
            self.assertLessEqual(int(edge) / 15, width, "a column reaches beyond the pane")
        # LibreOffice reads the same text and a label on every list item
        copy = os.path.join(self.work, name + ".rtf")
        with open(copy, "wb") as f:
            f.write(saved)
        text = libreoffice_text(copy, self.work)
        lines = [line.strip() for line in text.splitlines()]
        for item in LABELS:
            line = next((l for l in lines if l.endswith(item)), None)
            self.assertIsNotNone(line, item + " missing in:\n" + text)
            self.assertNotEqual(line, item, "no label before " + item + " in:\n" + text)
        for word in CELLS + ["Trip plan", "warm boots", "red gloves"]:
            self.assertIn(word, text)
        # the numbered list that starts at 5 keeps its numbers
        for number, item in (("5.", "Check in"), ("6.", "Check out")):
            line = next((l for l in lines if l.endswith(item)), "")
            self.assertTrue(line.startswith(number), f"{item} is numbered {line!r}, not {number}")
        # the merged cell stays one cell: 3 + 3 + 2 + 3
        html = libreoffice_text(copy, self.work, "html:HTML (StarWriter)", ".html").lower()
        self.assertEqual(html.count("<td"), 11, "cells as LibreOffice reads the saved note")
        return saved

    def to_the_top(self, note):
        """The pane scrolled to its top, the caret at its start; then another window active."""
        self.activate()
        self.click_pane(note)
        self.key("ctrl+Home")
        # the caret in sight leaves the pane's top padding scrolled off; the wheel shows it
        x, y = self.pane_point(note)
        self.click(x, y, button=4)
        self.click(x, y, button=4)
        self.activate(self.program_window("^xmessage$", 10))
        time.sleep(0.5)  # the caret's last blink and the repaint after deactivation

    def restart_looks_the_same(self, name, note):
        other = subprocess.Popen(["xmessage", "-geometry", "+5+5", "elsewhere"], env=self.x.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(other)
        self.to_the_top(note)
        before = self.panes_shot(name + "-before")
        self.activate()
        self.close_window()
        self.assertEqual(self.wait_exit(), 0)
        self.start()
        self.to_the_top(note)
        after = self.panes_shot(name + "-after")
        result = subprocess.run(["compare", "-metric", "AE", before, after,
                                 os.path.join(ARTIFACTS, name + "-difference.png")], capture_output=True, text=True)
        self.assertEqual(int(float(result.stderr.split()[0])), 0, "the panes differ after a restart")

    def test_page_copied_in_chromium(self):
        if not shutil.which("chromium"):
            self.skipTest("chromium is not installed (scripts/install-deps --test)")
        browser = subprocess.Popen(
            ["chromium", "--no-sandbox", f"--user-data-dir={os.path.join(self.work, 'chromium')}",
             "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--window-position=640,20", "--window-size=620,900",
             "file://" + self.page],
            env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(browser)
        self.start()
        window = self.program_window("Paste fixture", 90)
        self.copy_all(window, "text/html")
        self.paste_into(1)
        self.screenshot("paste-chromium")
        self.check_saved_note(1, "chromium")
        browser.terminate()
        self.restart_looks_the_same("paste-chromium", 1)

    def test_document_copied_in_libreoffice_writer(self):
        if not shutil.which("soffice"):
            self.skipTest("LibreOffice is not installed (scripts/install-deps --test)")
        profile = libreoffice_profile(os.path.join(self.work, "lo-profile"))
        subprocess.run(["soffice", f"-env:UserInstallation={profile}-convert", "--headless", "--convert-to",
                        "odt:writer8", "--outdir", self.work, self.page], check=True, capture_output=True,
                       timeout=180)
        writer = subprocess.Popen(["soffice", f"-env:UserInstallation={profile}", "--norestore", "--nologo",
                                   "--writer", os.path.join(self.work, "page.odt")],
                                  env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(writer)
        self.start()
        window = self.program_window("LibreOffice Writer", 120)
        self.copy_all(window, "text/rtf")
        self.paste_into(2)
        self.screenshot("paste-writer")
        saved = self.check_saved_note(2, "writer")
        self.assertNotIn(b"\\highlight", saved.split(b"Trip plan")[0][-400:] if b"Trip plan" in saved else b"",
                         "text without a colour of its own got a background")
        writer.terminate()
        self.restart_looks_the_same("paste-writer", 2)


if __name__ == "__main__":
    unittest.main()
