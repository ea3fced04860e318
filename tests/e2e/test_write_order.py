"""The durable-write order, read from a trace of the real program's system calls: for every
user's file it writes, the data goes to a temporary file in the same folder, is synced before
the rename over the file, and the folder is synced after it; nothing is written in place."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BIN, QuilloryTestCase, wait_until
from writepaths import WritePaths

FD = re.compile(r"^(\d+)<([^>]*)>")
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def parse(trace_path):
    """(call, args, result, result path) for each finished call; a call split by another
    thread's ("<unfinished ...>" then "<... resumed>") is joined again."""
    pending = {}
    calls = []
    with open(trace_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            pid = line.split(" ", 1)[0]
            if line.endswith("<unfinished ...>"):
                pending[pid] = line[: -len("<unfinished ...>")].rstrip()
                continue
            if "resumed>" in line and pid in pending:
                line = pending.pop(pid) + line.split("resumed>", 1)[1]
            match = re.match(r"^(\d+) +(\w+)\((.*)\) += (-?\d+)(?:<(.*?)>)?", line)
            if match:
                calls.append((match.group(2), match.group(3), int(match.group(4)), match.group(5)))
    return calls


def fd_path(args):
    match = FD.match(args)
    return match.group(2) if match else None


def check_order(calls, watched, ignored):
    """Per written file: (target, kind of write, list of faults). A temporary file is
    followed to the name it is renamed to."""
    files = {}  # path written -> state
    descriptors = {}  # open file descriptor -> path
    renamed = []
    def state(path):
        return files.setdefault(path, {"writes": 0, "synced_after_write": False, "synced": False, "target": None,
                                       "faults": []})

    for name, args, result, result_path in calls:
        if name in ("open", "openat", "creat") and result >= 0:
            flags = args.split(", ")[1 if name == "open" else 2] if name != "creat" else "O_WRONLY"
            path = result_path
            descriptors[str(result)] = path
            if path and path.startswith(watched) and not path.startswith(ignored) and re.search(
                    r"O_WRONLY|O_RDWR", flags) and "O_DIRECTORY" not in flags:
                s = state(path)
                s["opened"] = True
        elif name in ("write", "pwrite64", "writev", "pwritev", "ftruncate", "fallocate") and result >= 0:
            path = fd_path(args)
            if path in files:
                files[path]["writes"] += 1
                files[path]["synced_after_write"] = False
        elif name in ("fsync", "fdatasync") and result == 0:
            path = fd_path(args)
            if path in files:
                files[path]["synced_after_write"] = True
            for entry in renamed:
                if entry["folder"] == path:
                    entry["folder_synced"] = True
        elif name == "linkat" and result == 0:
            # An unnamed file (O_TMPFILE) given its name: it is followed under that name.
            strings = STRING.findall(args)
            source = fd_path(args) if "AT_EMPTY_PATH" in args else None
            if strings and strings[0].startswith("/proc/self/fd/"):
                source = descriptors.get(strings[0].rsplit("/", 1)[1])
            if source in files and strings:
                files[strings[-1]] = files.pop(source)
        elif name in ("rename", "renameat", "renameat2") and result == 0:
            strings = STRING.findall(args)
            if len(strings) < 2:
                continue
            source, target = strings[0], strings[1]
            if not target.startswith(watched) or target.startswith(ignored):
                continue
            written = files.get(source)
            entry = {"target": target, "source": source, "folder": os.path.dirname(target), "folder_synced": False,
                     "faults": []}
            if written is None:
                entry["faults"].append("moved, not written (the rename of an existing file)")
                entry["moved"] = True
            elif not written["synced_after_write"]:
                entry["faults"].append("data not synced before the rename")
            if written is not None:
                written["target"] = target
            renamed.append(entry)
    results = []
    for entry in renamed:
        if not entry["folder_synced"] and not entry.get("moved"):
            entry["faults"].append("folder not synced after the rename")
        results.append((entry["target"], "replaced by rename", entry["faults"]))
    for path, s in files.items():
        if s["target"] is None and s["writes"]:
            results.append((path, "written in place", ["written in place, never renamed over its name"]))
    return results


class OrderCheck(unittest.TestCase):
    """The check itself, on traces of the three ways a save goes wrong."""

    def test_each_broken_order_is_named(self):
        folder = "/h/data"
        cases = {
            # QSaveFile's way: the sync's failure ignored, the rename done, no folder synced.
            "sync failed, folder not synced": (
                [f'1 openat(AT_FDCWD, "{folder}/n.rtf.AbCdEf", O_WRONLY|O_CREAT|O_EXCL, 0666) = 5<{folder}/n.rtf.AbCdEf>',
                 f'1 write(5<{folder}/n.rtf.AbCdEf>, "x", 1) = 1',
                 f'1 fsync(5<{folder}/n.rtf.AbCdEf>) = -1 EIO (Input/output error)',
                 f'1 close(5<{folder}/n.rtf.AbCdEf>) = 0',
                 f'1 rename("{folder}/n.rtf.AbCdEf", "{folder}/n.rtf") = 0'],
                ["data not synced before the rename", "folder not synced after the rename"]),
            "written in place": (
                [f'1 openat(AT_FDCWD, "{folder}/n.rtf", O_WRONLY|O_TRUNC) = 5<{folder}/n.rtf>',
                 f'1 write(5<{folder}/n.rtf>, "x", 1) = 1',
                 f'1 close(5<{folder}/n.rtf>) = 0'],
                ["written in place, never renamed over its name"]),
            "the durable order": (
                [f'1 openat(AT_FDCWD, "{folder}/.n.rtf.1.tmp", O_WRONLY|O_CREAT|O_EXCL, 0666) = 5<{folder}/.n.rtf.1.tmp>',
                 f'1 write(5<{folder}/.n.rtf.1.tmp>, "x", 1) = 1',
                 f'1 fsync(5<{folder}/.n.rtf.1.tmp>) = 0',
                 f'1 close(5<{folder}/.n.rtf.1.tmp>) = 0',
                 f'1 rename("{folder}/.n.rtf.1.tmp", "{folder}/n.rtf") = 0',
                 f'1 openat(AT_FDCWD, "{folder}", O_RDONLY|O_DIRECTORY) = 6<{folder}>',
                 f'1 fsync(6<{folder}>) = 0'],
                []),
        }
        for name, (lines, faults) in cases.items():
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".trace") as trace:
                trace.write("\n".join(lines) + "\n")
                trace.flush()
                [(_, _, found)] = check_order(parse(trace.name), ("/h",), ("/h/runtime",))
                self.assertEqual(found, faults)


class WriteOrder(WritePaths, QuilloryTestCase):
    def test_every_file_written_is_synced_renamed_and_its_folder_synced(self):
        if not shutil.which("strace"):
            self.fail("strace is missing: scripts/install-deps --test installs it")
        trace = os.path.join(self.home.root, "trace.txt")
        # Attaching to a running program may be refused (ptrace_scope, a container): try it.
        sleeper = subprocess.Popen(["sleep", "30"])
        probe = subprocess.Popen(["strace", "-o", os.devnull, "-p", str(sleeper.pid)], stderr=subprocess.PIPE)
        try:
            refused = probe.wait(timeout=1) != 0
        except subprocess.TimeoutExpired:
            refused = False
        sleeper.kill()
        sleeper.wait()
        reason = probe.communicate()[1].decode(errors="replace")
        if refused:
            self.skipTest("this machine does not let strace attach to a program: " + reason)
        self.home.write_note(1, b"{\\rtf1\\ansi old words}")
        self.home.write_note(2, b"{\\rtf1\\ansi lower words}")
        self.start()
        # Traced from here on: every write of a user's file comes later.
        tracer = subprocess.Popen(["strace", "-f", "-y", "-s", "256", "-e", "trace=%file,%desc", "-o", trace,
                                   "-p", str(self.process.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(tracer.kill)
        wait_until(lambda: os.path.exists(trace) and os.path.getsize(trace) > 0, 20, message="strace to attach")

        # Each way a user's file is written, one after the other.
        self.autosave("typed")
        self.wait_note_contains(1, "typed", timeout=20)
        self.recycle_selection("gone words")
        wait_until(self.recycled, 15, message="a recycled copy")
        self.clear_note(" cleared")
        wait_until(lambda: len(self.recycled()) == 2, 15, message="the cleared note's copy")
        self.backup()
        wait_until(lambda: os.path.isdir(self.backup_folder()) and len(os.listdir(self.backup_folder())) == 2, 15,
                   message="the backup")
        self.dismiss_dialog()  # the notice
        self.toggle_autostart()
        wait_until(lambda: os.path.exists(self.autostart_entry()), 10, message="the autostart entry")
        self.export_all(self.export_path())
        wait_until(lambda: os.path.exists(self.export_path()), 15, message="the exported file")
        self.autosave(" last")
        self.close_window()  # saves the notes and the settings
        self.assertEqual(self.wait_exit(30), 0)
        tracer.wait(timeout=30)

        exported = os.path.join(self.home.root, "exported.rtf")
        watched = (self.home.config, self.home.data, exported, os.path.join(self.home.root, ".exported.rtf"))
        ignored = (self.home.runtime, self.home.cache, self.log_path)
        results = check_order(parse(trace), tuple(watched), ignored)
        # Not the user's files: the single-instance lock, and Qt's own file dialog history.
        results = [r for r in results if not r[0].endswith((".lock", "/QtProject.conf"))]
        kinds = {
            "note": re.escape(self.home.data_folder) + r"/quillory_sav\d\.rtf$",
            "backup": re.escape(self.backup_folder()) + r"/",
            "recycled copy": re.escape(self.home.recycled_folder) + r"/",
            "settings": re.escape(self.home.settings_path) + "$",
            "autostart entry": re.escape(self.autostart_entry()) + "$",
            "save as": re.escape(self.export_path()) + "$",
        }
        broken = []
        seen = set()
        for path, how, faults in sorted(results):
            kind = next((k for k, pattern in kinds.items() if re.match(pattern, path)), "other")
            seen.add(kind)
            print(f"{kind:16} {path}: {how}: {'; '.join(faults) or 'data synced, renamed, folder synced'}")
            if faults and not all(f.startswith("moved") for f in faults):
                broken.append(f"{kind} {path}: {'; '.join(faults)}")
        self.assertEqual(sorted(set(kinds) - seen), [], "write paths that left no trace")
        self.assertEqual(broken, [], "paths that break the durable-write order")


if __name__ == "__main__":
    unittest.main()
