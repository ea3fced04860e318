"""Every write of a user's file, with each of its system calls failing once (a preloaded library
of ours fails the call): afterwards the old file is whole, the text is still there, the user
was told once with the system's reason, and the next attempt succeeds.

QUILLORY_FAULT_PATHS limits the run to some paths (comma-separated names from PATHS)."""

import os
import shutil
import unittest

from harness import QuilloryTestCase, rtf_text, wait_until
from test_session import SESSION_MANAGER, SessionManager
from writepaths import WritePaths

FAULTINJECT = os.environ.get("QUILLORY_FAULTINJECT", "")
REASONS = {"EIO": "Input/output error", "ENOSPC": "No space left on device", "EDQUOT": "Disk quota exceeded"}
CALLS = ("open", "write", "fsync", "close", "rename", "dirfsync")


def read(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def faults(extra_errnos):
    """Each call with EIO; the errors of a full disk and a used-up quota where a call meets them."""
    rows = [(call, "EIO") for call in CALLS]
    if extra_errnos:
        rows += [(call, e) for e in ("ENOSPC", "EDQUOT") for call in ("open", "write", "fsync", "close", "rename")]
    return rows


class FailingWrites(WritePaths, QuilloryTestCase):
    # name: (method setting the write off, part of the written file's path that the fault
    #        matches, its folder (below the home), message start, also the disk-full errors)
    PATHS = {
        "note autosave": ("do_autosave", "quillory_sav1.rtf", "data/Marrowby/quillory", "Cannot save the note to",
                          True),
        "close": ("do_close", "quillory_sav1.rtf", "data/Marrowby/quillory",
                  "The note could not be saved. The window stays open to keep your text.", False),
        "logout": ("do_logout", "quillory_sav1.rtf", "data/Marrowby/quillory", "Cannot save the note to", False),
        "delete (recycle)": ("do_recycle_selection", "recycled notes/", "data/Marrowby/quillory/recycled notes",
                             "Cannot save the copy to", False),
        "clear (recycle)": ("do_clear", "recycled notes/", "data/Marrowby/quillory/recycled notes",
                            "Cannot save the copy to", False),
        "backup": ("do_backup", "backup/", "data/Marrowby/quillory/backup", "Cannot save the backup to", False),
        "save selection as": ("do_export", "exported", "", "Cannot create file", False),
        "settings": ("do_settings", "Quillory.ini", "config/Marrowby", "Cannot save the settings to", False),
        "autostart entry": ("do_autostart", "Quillory.desktop", "config/autostart", "Cannot write the startup entry",
                            False),
    }

    def setUp(self):
        super().setUp()
        if not FAULTINJECT or not os.path.exists(FAULTINJECT):
            self.fail("QUILLORY_FAULTINJECT does not point at the built fault library")
        self.plan = os.path.join(self.home.root, "fault-plan")
        self.fired = os.path.join(self.home.root, "faults-fired")
        self.round = 0
        self.unsaved = []

    def fault_env(self):
        return self.env(LD_PRELOAD=FAULTINJECT, QUILLORY_FAULT_PLAN=self.plan, QUILLORY_FAULT_LOG=self.fired,
                        QUILLORY_FAULT_ROOT=self.home.root)

    def ensure_running(self, in_session=False):
        if self.process is None or self.process.poll() is not None:
            self.autostart_ticked = os.path.exists(self.autostart_entry())
            env = self.fault_env()
            if in_session:
                if not SESSION_MANAGER or not os.path.exists(SESSION_MANAGER):
                    self.fail("QUILLORY_SESSIONMANAGER does not point at the built session manager")
                self.manager = SessionManager(self.env())
                self.addCleanup(self.manager.stop)
                env["SESSION_MANAGER"] = self.manager.address
            self.start(env=env)
            if in_session:
                self.manager.wait_event("registered")

    def arm(self, call, error, match):
        with open(self.plan, "w") as f:
            f.write(f"{call} {error} {match}\n")

    def dismiss_error(self, count, shot=None, key="Return"):
        wait_until(lambda: len(self.errors_shown()) >= count, 20, message="the error message")
        if shot:
            wait_until(self.dialogs, 10, message="the error dialog")
            self.screenshot(shot)
        self.dismiss_dialog(key=key)

    # ---- the write paths: each sets its write off once and gives (file, what it should hold) ----

    def typed_words(self, stem):
        """Types a new word into note 1; the file should then hold it and every word typed
        since the last save that succeeded (the failed one's too: it stayed in the pane)."""
        self.round += 1
        word = f"{stem}{self.round}x"
        self.unsaved.append(word)
        self.autosave(" " + word)
        words = list(self.unsaved)
        return self.home.note_path(1), lambda data: all(w in rtf_text(data) for w in words)

    def do_autosave(self):
        return self.typed_words("autosaved")

    def do_close(self):
        result = self.typed_words("closed")
        self.activate()
        self.key("alt+F4")
        return result

    def do_logout(self):
        """Words typed, then the desktop's logout asks the program to save itself."""
        result = self.typed_words("loggedout")
        self.manager.tell("save")
        return result

    def do_recycle_selection(self):
        self.round += 1
        word = f"recycled{self.round}x"
        before = set(self.recycled())
        self.recycle_selection(word)
        return self.home.recycled_folder, lambda _: any(
            word in rtf_text(read(os.path.join(self.home.recycled_folder, n))) for n in set(self.recycled()) - before)

    def do_clear(self):
        self.round += 1
        word = f"cleared{self.round}x"
        before = set(self.recycled())
        self.clear_note(word)
        return self.home.recycled_folder, lambda _: any(
            word in rtf_text(read(os.path.join(self.home.recycled_folder, n))) for n in set(self.recycled()) - before)

    def do_backup(self):
        self.backup()
        return self.backup_folder(), lambda _: os.path.isdir(self.backup_folder()) and len(
            os.listdir(self.backup_folder())) == 2

    def do_export(self):
        self.round += 1
        path = os.path.join(self.home.root, f"exported{self.round}.rtf")
        self.export_all(path)
        return path, lambda data: data is not None and b"\\rtf" in data

    def do_settings(self):
        def identity():
            info = os.stat(self.home.settings_path) if os.path.exists(self.home.settings_path) else None
            return info and (info.st_ino, info.st_mtime_ns)
        before = identity()
        self.activate()
        self.key("alt+F4")  # the settings are written as the program ends
        return self.home.settings_path, lambda data: data is not None and identity() != before

    def do_autostart(self):
        """Writes the startup entry from the settings dialog: the box ticked, or left ticked
        when the last write failed."""
        self.toggle_autostart(click=not self.autostart_ticked)
        self.autostart_ticked = True
        return self.autostart_entry(), lambda data: data is not None and data.startswith(b"[Desktop Entry]")

    def snapshot(self, with_notes):
        """Every file of the test's home the program may write, with its bytes."""
        files = {}
        for folder in (self.home.config, self.home.data, self.home.root):
            for base, dirs, names in os.walk(folder):
                if folder == self.home.root:
                    dirs[:] = []
                for n in names:
                    path = os.path.join(base, n)
                    # Without the notes, their autosave's temporary may also be seen mid-write.
                    note_file = path.startswith((self.home.data_folder + "/quillory_sav",
                                                 self.home.data_folder + "/.quillory_sav"))
                    if path in (self.log_path, self.plan, self.fired) or n == "QtProject.conf" or (
                            not with_notes and note_file):
                        continue
                    files[path] = read(path)
        return files

    def succeeded(self, holds, target):
        if os.path.isdir(target) or target.endswith("/"):
            return holds(None)
        data = read(target)
        return data is not None and holds(data)

    # ---- the table ----

    def test_each_call_of_each_write_failing_once(self):
        wanted = [p.strip() for p in os.environ.get("QUILLORY_FAULT_PATHS", "").split(",") if p.strip()]
        shortfalls = []
        for name, (method, match, folder, message, extra) in self.PATHS.items():
            if wanted and name not in wanted:
                continue
            self.home.write_note(1, b"{\\rtf1\\ansi old upper words}")
            self.home.write_note(2, b"{\\rtf1\\ansi old lower words}")
            for call, error in faults(extra):
                row = f"{name:18} {call:8} {error:6}"
                try:
                    where = os.path.join(self.home.root, folder).rstrip("/") if call == "dirfsync" else match
                    problems = self.one_fault(method, where, message, call, error)
                except AssertionError as failure:
                    problems = [str(failure).splitlines()[0]]
                    self.kill()
                print(f"{row} {'falls short: ' + '; '.join(problems) if problems else 'ok'}", flush=True)
                if problems:
                    shortfalls.append(f"{row}: {'; '.join(problems)}")
            self.kill()
        self.assertEqual(shortfalls, [], "calls whose failure is not handled")

    def one_fault(self, method, match, message, call, error):
        self.ensure_running(in_session=method == "do_logout")
        problems = []
        target = getattr(self, method)  # resolved first: a typo fails before any fault is armed
        told_before = len(self.errors_shown())
        with_notes = method in ("do_autosave", "do_close", "do_logout")
        if method == "do_backup":
            shutil.rmtree(self.backup_folder(), ignore_errors=True)  # today's backup made afresh
        if method == "do_autostart" and self.autostart_ticked:
            self.toggle_autostart()  # unticked: the entry goes, to be written afresh
            wait_until(lambda: not os.path.exists(self.autostart_entry()), 10, message="the entry to go")
            self.autostart_ticked = False
        before = self.snapshot(with_notes)
        self.arm(call, error, match)
        path, holds = target()
        wait_until(lambda: not os.path.exists(self.plan), 25, message=f"the program to reach its {call}")
        # At close the question offers other places; Esc keeps the window and its text.
        self.dismiss_error(told_before + 1, shot=f"failing-{method}" if call == "open" and error == "EIO" else None,
                           key="Escape" if method == "do_close" else "Return")
        told = self.errors_shown()[told_before:]
        if not told or not told[0].startswith(message) or REASONS[error] not in told[0]:
            problems.append(f"told {told[:1]!r}, not {message!r} with {REASONS[error]!r}")
        # The old files are whole and no temporary file is left; after a failed folder sync the
        # new file may already stand, complete.
        if call != "dirfsync":
            after = self.snapshot(with_notes)
            changed = sorted(os.path.relpath(p, self.home.root) for p in set(before) | set(after)
                             if before.get(p) != after.get(p))
            if changed:
                problems.append(f"files changed or left behind: {changed}")
        if method == "do_settings":
            self.wait_exit(20)  # the settings are written as the program ends
            self.start(env=self.fault_env())
        elif self.process.poll() is not None:
            problems.append("the program ended after a failed save")
            return problems
        # The next attempt: the text typed before is still in the pane and reaches the disk.
        if method == "do_backup":
            shutil.rmtree(self.backup_folder(), ignore_errors=True)
        path, holds = target()
        try:
            wait_until(lambda: self.succeeded(holds, path), 25, message="the next attempt to succeed")
        except AssertionError:
            problems.append("the next attempt did not succeed")
        if method == "do_logout":
            # The failed save called the logout off, the next one let it go on.
            answers = [self.manager.wait_event("done"), self.manager.wait_event("done")]
            if answers != ["done 0", "done 1"]:
                problems.append(f"the session manager was answered {answers}")
        if not problems and with_notes:
            self.unsaved.clear()
        if method in ("do_close", "do_settings"):
            self.wait_exit(20)
        else:
            if method == "do_backup":
                self.dismiss_dialog()  # the notice that the backup was made
        if self.dialogs():
            problems.append("another message followed")
            self.dismiss_dialog()
        if len(self.errors_shown()) != told_before + 1:
            problems.append(f"told {len(self.errors_shown()) - told_before} times")
        return problems


if __name__ == "__main__":
    unittest.main()
