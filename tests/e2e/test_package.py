"""The Debian package: made by scripts/package from the test's build folder, checked with
Debian's own tools, installed with apt-get as a user would, started from its menu entry, and
removed again while the user's notes and settings stay. As root only; the machine is left as
it was found, also when a check fails."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

from harness import BIN, FakeOpener, QuilloryTestCase, SOURCE_DIR, file_url

BUILD_DIR = os.environ.get("QUILLORY_BUILD_DIR", os.path.dirname(BIN))
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
# Other people's apt-get may hold the lock for a while: wait for it rather than fail.
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q"]

_package = None


def package():
    """The .deb, made once per run by scripts/package in the test's build folder."""
    global _package
    if _package is None:
        result = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "package")],
                                env=dict(os.environ, QUILLORY_BUILD_DIR=BUILD_DIR),
                                capture_output=True, text=True, timeout=1200)
        if result.returncode != 0:
            raise AssertionError("scripts/package failed:\n" + result.stderr[-4000:])
        _package = result.stdout.strip().splitlines()[-1]
    return _package


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=kwargs.pop("timeout", 120), **kwargs)


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).stdout.strip()


def installed_packages():
    """Every package dpkg knows with files on the machine (installed, half-installed, unpacked)."""
    out = run(["dpkg-query", "-W", "-f", "${binary:Package} ${db:Status-Abbrev}\n"]).stdout
    return {fields[0] for fields in map(str.split, out.splitlines())
            if len(fields) > 1 and fields[1][1] not in "nc"}


def quillory_present():
    return "quillory" in {name.split(":")[0] for name in installed_packages()}


class Contents(unittest.TestCase):
    """What the package holds, and Debian's checkers on it."""

    @classmethod
    def setUpClass(cls):
        cls.deb = package()
        cls.root = tempfile.mkdtemp(prefix="quillory-deb-")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def metainfo(self):
        folder = self.path("usr", "share", "metainfo")
        files = os.listdir(folder) if os.path.isdir(folder) else []
        self.assertEqual(len(files), 1, f"one AppStream file in {folder}: {files}")
        self.assertTrue(files[0].endswith(".metainfo.xml"))
        return os.path.join(folder, files[0])

    def test_one_version_named_by_the_file_the_control_data_the_program_and_the_release(self):
        version = run([BIN, "--version"]).stdout.strip().removeprefix("Quillory ")
        self.assertRegex(version, r"^\d+\.\d+")
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(os.path.basename(self.deb), f"quillory_{version}_{arch}.deb")
        self.assertEqual(field(self.deb, "Package"), "quillory")
        self.assertEqual(field(self.deb, "Version"), version)
        with open(self.metainfo()) as f:
            self.assertRegex(f.read(), rf'<release version="{re.escape(version)}" date="\d{{4}}-\d\d-\d\d"/>')
        with open(self.path("usr", "share", "doc", "quillory", "copyright")) as f:
            self.assertTrue(f.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        installed = run([self.path("usr", "bin", "quillory"), "--version"])
        self.assertEqual(installed.stdout.strip(), f"Quillory {version}")

    def test_the_libraries_come_from_dpkg_shlibdeps(self):
        depends = field(self.deb, "Depends")
        # Versioned by the symbols the program uses, as only dpkg-shlibdeps knows them.
        for library in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6"):
            self.assertRegex(depends, rf"(^|, ){re.escape(library)} \(>= [^)]+\)", depends)
        self.assertRegex(depends, r"(^|, )libicu\d+ ", depends)
        self.assertRegex(depends, r"(^|, )libhunspell-1\.7-0( |,|$)", depends)
        # Spelling works with any installed Hunspell dictionary, English unless another is there.
        self.assertIn("hunspell-en-us | hunspell-dictionary", field(self.deb, "Recommends"))

    def test_files_a_desktop_program_has(self):
        expected = [
            "usr/bin/quillory", "usr/libexec/quillory/quillory", "usr/libexec/quillory/quillory help.html",
            "usr/share/applications/quillory.desktop",
            "usr/share/man/man1/quillory.1.gz", "usr/share/doc/quillory/copyright",
            "usr/share/doc/quillory/changelog.gz", "usr/share/icons/hicolor/scalable/apps/quillory.svg",
        ] + [f"usr/share/icons/hicolor/{size}x{size}/apps/quillory.png" for size in (16, 24, 32, 48, 64, 128, 256)]
        missing = [p for p in expected if not os.path.lexists(self.path(p))]
        self.assertEqual(missing, [])
        self.assertEqual(os.readlink(self.path("usr", "bin", "quillory")), "../libexec/quillory/quillory")
        with open(self.path("usr", "share", "applications", "quillory.desktop")) as f:
            self.assertIn('\nExec="/usr/bin/quillory"\n', f.read())

    def test_lintian_finds_no_errors_and_no_warnings(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        result = run(["lintian", "--fail-on", "none", self.deb], timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        problems = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(problems, [], result.stdout)

    def test_appstream_metadata_is_valid(self):
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed")
        result = run(["appstreamcli", "validate", "--no-net", "--explain",
                      self.metainfo()])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_menu_entry_is_valid(self):
        if not shutil.which("desktop-file-validate"):
            self.skipTest("desktop-file-validate is not installed")
        result = run(["desktop-file-validate", self.path("usr", "share", "applications", "quillory.desktop")])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_manual_page_renders_without_warnings_and_says_what_it_must(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        page = self.path("usr", "share", "man", "man1", "quillory.1.gz")
        result = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", LANG="C.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        text = re.sub(r".\x08", "", result.stdout)
        for heading in ("SYNOPSIS", "OPTIONS", "FILES", "ENVIRONMENT", "RESTORING A NOTE"):
            self.assertRegex(text, rf"(?m)^{heading}$")
        for words in ("-minimized", "--version", "quillory_sav1.rtf", "recycled notes", "XDG_DATA_HOME"):
            self.assertIn(words, text)


class InstalledPackage(QuilloryTestCase):
    """apt-get install ./quillory_….deb, use it from the menu, apt-get remove quillory."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("installing a package needs root")
        if not shutil.which("apt-get"):
            self.skipTest("apt-get is not available")
        if quillory_present():
            self.skipTest("a quillory package is already installed here; the test would replace it")
        self.deb = package()
        super().setUp()
        self.packages_before = installed_packages()
        # Whatever happens below, the machine ends as it was: without quillory and without any
        # package apt pulled in for it.
        self.addCleanup(self.restore_machine)

    def restore_machine(self):
        if quillory_present():
            subprocess.run([*APT, "purge", "quillory"], env=APT_ENV, capture_output=True, timeout=600)
        pulled = sorted(installed_packages() - self.packages_before)
        if pulled:
            subprocess.run([*APT, "purge", *pulled], env=APT_ENV, capture_output=True, timeout=600)

    def test_install_start_from_the_menu_help_and_remove_keeping_the_users_notes(self):
        contents = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        # Folders the package brings that were not here before must go with it.
        new_folders = []
        for line in contents:
            name = "/" + line.split(None, 5)[5].split(" -> ")[0].removeprefix("./").rstrip("/")
            if line.startswith("d") and name != "/" and not os.path.exists(name):
                new_folders.append(name)

        folder = os.path.dirname(self.deb)
        result = subprocess.run([*APT, "install", "./" + os.path.basename(self.deb)], cwd=folder,
                                env=APT_ENV, capture_output=True, text=True, timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        files = [p for p in run(["dpkg-query", "-L", "quillory"]).stdout.splitlines() if p.strip()]
        installed_files = [p for p in files if not os.path.isdir(p) or os.path.islink(p)]
        self.assertIn("/usr/bin/quillory", installed_files)

        # The program is on the PATH.
        program = shutil.which("quillory", path=os.environ.get("PATH"))
        self.assertIn(program, files, "the quillory found on the PATH is the package's")
        version = run(["quillory", "--version"])
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertEqual(version.stdout.strip(), "Quillory " + field(self.deb, "Version"))

        # The menu entry's Exec line starts it and its window shows.
        with open("/usr/share/applications/quillory.desktop") as f:
            exec_line = re.search(r"(?m)^Exec=(.*)$", f.read()).group(1)
        command = [arg for arg in shlex.split(exec_line) if not re.fullmatch(r"%[fFuUick]", arg)]
        opener = FakeOpener(self.home.root)
        self.start(*command[1:], program=command[0], env=opener.env(self.env()))
        self.screenshot("package-started-from-menu-entry")

        # F1 opens the help page the package put beside the program.
        self.activate()
        self.key("F1")
        page = "/usr/libexec/quillory/quillory help.html"
        self.assertIn(page, installed_files)
        self.assertEqual(opener.wait_opened(1), [file_url(page)])

        # The user's note and settings, written as the program closes.
        self.activate()
        self.type("kept after removal")
        self.close_window()
        self.wait_exit()
        self.assertIn("kept after removal", self.note_text(1))
        self.assertTrue(os.path.isfile(self.home.settings_path))
        with open(self.home.settings_path, "rb") as f:
            settings = f.read()

        result = subprocess.run([*APT, "remove", "quillory"], env=APT_ENV, capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        self.assertFalse(quillory_present())
        self.assertEqual([p for p in installed_files if os.path.lexists(p)], [])
        self.assertEqual([p for p in new_folders if os.path.exists(p)], [])
        self.assertIsNone(shutil.which("quillory", path="/usr/bin:/bin"))

        self.assertIn("kept after removal", self.note_text(1))
        with open(self.home.settings_path, "rb") as f:
            self.assertEqual(f.read(), settings)


if __name__ == "__main__":
    unittest.main()
