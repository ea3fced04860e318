"""End-to-end harness: the real quillory under Xvfb, with openbox as window manager and
trayer as tray host, driven by xdotool as a person would drive it.

Every test gets its own X display, its own HOME and XDG folders, and a screenshot of the
screen when it fails (in $QUILLORY_ARTIFACTS). Subclass QuilloryTestCase and use
self.start(), self.type(), self.key(), self.click() and the file helpers.
"""

import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("QUILLORY_BIN", "")
DRAGSOURCE = os.environ.get("QUILLORY_DRAGSOURCE", "")
ARTIFACTS = os.environ.get("QUILLORY_ARTIFACTS", os.path.join(tempfile.gettempdir(), "quillory-e2e"))
SOURCE_DIR = os.environ.get("QUILLORY_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))


def stop_processes(processes):
    """Ends the processes, last started first (killed when they do not end), and empties the list."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
    for process in reversed(processes):
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    processes.clear()


def rtf_group_end(data, start):
    """The index of the brace that closes the RTF group opening at data[start] (bytes)."""
    depth, i = 0, start
    while i < len(data):
        c = data[i:i + 1]
        if c == b"\\":
            i += 2
            continue
        if c == b"{":
            depth += 1
        elif c == b"}":
            depth -= 1
            if depth == 0:
                break
        i += 1
    return i


def wait_until(predicate, timeout=10.0, interval=0.05, message="condition"):
    """Polls predicate until it returns a truthy value; raises AssertionError on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + message)
        time.sleep(interval)


class XSession:
    """An X server with a window manager and a tray host, torn down by stop()."""

    def __init__(self, width=1280, height=1024, tray=True, compositor=False):
        self.processes = []
        self.env = None
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env["DISPLAY"] = self.display
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        self._spawn(["openbox", "--sm-disable"])
        wait_until(self._window_manager_running, 10, message="openbox")
        if tray:
            self._spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                         "--height", "24", "--SetDockType", "true", "--transparent", "false"])
            wait_until(self._tray_running, 10, message="trayer")
        self.compositor = None
        if compositor:
            self.start_compositor()

    def compositor_running(self):
        """Whether a compositing manager owns the _NET_WM_CM_S0 selection, as programs see it."""
        import ctypes
        import ctypes.util
        xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            return False
        try:
            return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, b"_NET_WM_CM_S0", 0)) != 0
        finally:
            xlib.XCloseDisplay(display)

    def start_compositor(self):
        """Starts xcompmgr and waits until it is the screen's compositing manager."""
        self.compositor = self._spawn(["xcompmgr"])
        wait_until(self.compositor_running, 10, message="xcompmgr")

    def stop_compositor(self):
        self.compositor.terminate()
        self.compositor.wait(timeout=5)
        wait_until(lambda: not self.compositor_running(), 10, message="xcompmgr to stop")

    def _spawn(self, command):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def _window_manager_running(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def _tray_running(self):
        out = self.run(["xprop", "-root"], check=False)
        return "_NET_SYSTEM_TRAY_S0" in out or bool(self.run(["xdotool", "search", "--class", "trayer"], check=False))

    def run(self, command, check=True, timeout=20):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{command} failed: {result.stderr.strip()}")
        return result.stdout

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], check=False)

    def stop(self):
        stop_processes(self.processes)


class Home:
    """A fresh HOME with its XDG folders; the program's data and settings live inside."""

    def __init__(self, root=None):
        self.root = root or tempfile.mkdtemp(prefix="quillory-home-")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.cache = os.path.join(self.root, "cache")
        self.runtime = os.path.join(self.root, "runtime")
        for folder in (self.config, self.data, self.cache, self.runtime):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    def apply(self, env):
        env["HOME"] = self.root
        env["XDG_CONFIG_HOME"] = self.config
        env["XDG_DATA_HOME"] = self.data
        env["XDG_CACHE_HOME"] = self.cache
        env["XDG_RUNTIME_DIR"] = self.runtime
        env["TMPDIR"] = self.runtime  # local sockets live here, apart from other tests
        return env

    @property
    def data_folder(self):
        return os.path.join(self.data, "Marrowby", "quillory")

    def note_path(self, note):
        return os.path.join(self.data_folder, f"quillory_sav{note}.rtf")

    def write_note(self, note, data):
        """Puts a note file in place before the program starts, as an earlier run left it."""
        os.makedirs(self.data_folder, exist_ok=True)
        with open(self.note_path(note), "wb") as f:
            f.write(data)

    @property
    def recycled_folder(self):
        return os.path.join(self.data_folder, "recycled notes")

    @property
    def settings_path(self):
        return os.path.join(self.config, "Marrowby", "Quillory.ini")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class FakeOpener:
    """A folder holding an xdg-open that records its arguments instead of opening anything.
    Qt hands documents and links to the first xdg-open on PATH when no desktop is detected."""

    def __init__(self, root):
        self.bin = os.path.join(root, "fakebin")
        self.record = os.path.join(root, "opened.txt")
        os.makedirs(self.bin, exist_ok=True)
        script = os.path.join(self.bin, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "$QUILLORY_OPENED"\n')
        os.chmod(script, stat.S_IRWXU)

    def env(self, base):
        env = dict(base)
        env["PATH"] = self.bin + os.pathsep + env.get("PATH", "")
        env["QUILLORY_OPENED"] = self.record
        for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"):
            env.pop(name, None)
        return env

    def opened(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [line.strip() for line in f if line.strip()]

    def wait_opened(self, count, timeout=10):
        return wait_until(lambda: len(self.opened()) >= count and self.opened(), timeout,
                          message=f"{count} call(s) of the desktop opener")


def file_url(path):
    from urllib.parse import quote
    return "file://" + quote(path)


class QuilloryTestCase(unittest.TestCase):
    """Base class: a fresh X session and HOME per test, and helpers to drive the program."""

    tray = True
    compositor = False
    lang = "en_US.UTF-8"

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.fail("QUILLORY_BIN does not point at the built program")
        self.x = XSession(tray=self.tray, compositor=self.compositor)
        self.home = Home()
        self.process = None
        self.window = None
        self.log_path = os.path.join(self.home.root, "quillory.log")

    def tearDown(self):
        failed = self._failed()
        if failed:
            os.makedirs(ARTIFACTS, exist_ok=True)
            name = re.sub(r"[^A-Za-z0-9_.-]", "_", self.id())
            self.x.screenshot(os.path.join(ARTIFACTS, name + ".png"))
            if os.path.exists(self.log_path):
                shutil.copy(self.log_path, os.path.join(ARTIFACTS, name + ".log"))
        self.kill()
        self.x.stop()
        if not failed:
            self.home.remove()

    def _failed(self):
        # tearDown runs with _outcome.success reset; the result already holds the failure.
        result = getattr(self._outcome, "result", None)
        if result is None:
            return not getattr(self._outcome, "success", True)
        return any(test is self for test, _ in list(result.errors) + list(result.failures))

    # ---- the program ----

    def env(self, **extra):
        env = self.home.apply(dict(self.x.env))
        env["LANG"] = self.lang
        env.pop("LC_ALL", None)
        env.pop("LC_TIME", None)
        for name in ("SESSION_MANAGER", "ICEAUTHORITY"):  # never the developer's own desktop session
            env.pop(name, None)
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def start(self, *args, wait=True, env=None, program=None):
        """Starts quillory (or another copy of it, program) with the test's HOME; waits for its
        visible window unless wait=False."""
        log = open(self.log_path, "ab")
        self.process = subprocess.Popen([program or BIN, *args], env=env or self.env(), stdout=log, stderr=log)
        log.close()
        if wait:
            self.window = self.wait_window()
        return self.process

    def launch_second(self, *args):
        """Starts another quillory with the same HOME and returns its exit code."""
        return subprocess.run([BIN, *args], env=self.env(), capture_output=True, timeout=20).returncode

    def wait_window(self, timeout=15, visible=True):
        def find():
            if self.process is not None and self.process.poll() is not None:
                raise AssertionError(f"quillory exited with {self.process.returncode}")
            ids = self.search_windows(visible=visible)
            return ids[0] if ids else None
        return wait_until(find, timeout, message="the Quillory window")

    def search_windows(self, name="^Quillory$", visible=True, managed=True):
        """The program's windows by title. managed: only windows the window manager manages
        (leaves out the tray icon and popup menus, which carry the same title)."""
        command = ["xdotool", "search"]
        if visible:
            command.append("--onlyvisible")
        if self.process is not None:
            command += ["--all", "--pid", str(self.process.pid)]
        command += ["--name", name]
        ids = self.x.run(command, check=False).split()
        if managed and visible:
            ids = [w for w in ids if self.wm_state(w) is not None]
        return ids

    def wm_state(self, window=None):
        """"Normal", "Iconic" or "Withdrawn" as the window manager says, None when unmanaged."""
        out = self.x.run(["xprop", "-id", window or self.window, "WM_STATE"], check=False)
        match = re.search(r"window state: (\w+)", out)
        return match.group(1) if match else None

    def unmanaged_windows(self):
        """The program's visible windows that the window manager does not frame: the tray
        icon (docked in the tray) and open popup menus, as (id, geometry) pairs."""
        # By class: the tray icon's title is only in _NET_WM_NAME, which --all --name misses.
        command = ["xdotool", "search", "--onlyvisible", "--all"]
        if self.process is not None:
            command += ["--pid", str(self.process.pid)]
        ids = self.x.run(command + ["--class", "^quillory$"], check=False).split()
        return [(w, self.geometry(w)) for w in ids if self.wm_state(w) is None]

    def tray_icon(self):
        """The program's icon in the notification area, or None."""
        for window, (_, _, width, height) in self.unmanaged_windows():
            if width <= 32 and height <= 32:
                return window
        return None

    def popup_menu(self):
        """An open popup menu of the program, or None."""
        for window, (_, _, width, height) in self.unmanaged_windows():
            if width > 32 or height > 32:
                return window
        return None

    def wait_popup_menu(self, timeout=10):
        """Waits for a popup menu of the program and for it to take the keyboard. The tray
        icon is unmanaged too (override-redirect), so it is told apart by its size."""
        menu = wait_until(self.popup_menu, timeout, message="the menu")
        time.sleep(0.3)  # the menu grabs the keyboard just after it maps
        return menu

    def open_tray_menu(self):
        """Right-clicks the middle of the tray icon and waits for its menu."""
        # On a loaded machine a click that reaches the icon before the tray host has finished
        # taking it in is lost: clicked again, a few times.
        for attempt in range(3):
            icon = wait_until(self.tray_icon, 10, message="the tray icon")
            x, y, width, height = self.geometry(icon)
            self.x.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "3"])
            try:
                return self.wait_popup_menu()
            except AssertionError:
                if attempt == 2:
                    raise

    def wait_named_window(self, name, timeout=10):
        """Waits for a visible window of the program whose title matches the regular expression."""
        return wait_until(lambda: (self.search_windows(name) or [None])[0], timeout, message=f"window {name!r}")

    def log_text(self):
        """What the program wrote to standard output and error so far."""
        with open(self.log_path, "r", errors="replace") as f:
            return f.read()

    def wait_exit(self, timeout=15):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("quillory did not exit")

    def terminate(self, timeout=15):
        """SIGTERM, as a logout does: the program saves and ends."""
        self.process.send_signal(signal.SIGTERM)
        return self.wait_exit(timeout)

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def close_window(self, attempts=3):
        """Closes the window as its close box does (Alt+F4 through openbox); the program
        should then end. Tries again when a busy machine swallowed the key."""
        for _ in range(attempts):
            self.activate()
            self.key("alt+F4")
            try:
                self.process.wait(timeout=5)
                return
            except subprocess.TimeoutExpired:
                if self.search_windows(visible=True) != [self.window]:
                    return  # something else (a question) is showing: the caller deals with it

    # ---- input ----

    def activate(self, window=None):
        """Brings the window to the front and gives it the keyboard focus."""
        window = window or self.window
        def active():
            self.x.run(["xdotool", "windowactivate", "--sync", window], check=False, timeout=10)
            return self.x.run(["xdotool", "getactivewindow"], check=False).strip() == window
        try:
            wait_until(active, 5, interval=0.2, message="the window to become active")
        except AssertionError:
            pass  # a modal dialog may hold the focus; the caller's checks tell
        self.x.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)

    def type(self, text, delay=12):
        """Types text as a person would; a newline is the Return key."""
        for number, line in enumerate(text.split("\n")):
            if number:
                self.key("Return")
            if line:
                self.x.run(["xdotool", "type", "--delay", str(delay), line],
                           timeout=60 + len(line) * delay / 1000)

    def key(self, *keys):
        self.x.run(["xdotool", "key", "--delay", "30", *keys])

    def click(self, x, y, button=1, window=None):
        """Clicks at (x, y) relative to the window's client area."""
        window = window or self.window
        self.x.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", str(button)])

    def drag(self, start, offset, steps=8):
        """Drags with the left button from a screen point by (dx, dy), in small moves."""
        x, y = start
        dx, dy = offset
        self.x.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
        for step in range(1, steps + 1):
            self.x.run(["xdotool", "mousemove", str(x + dx * step // steps), str(y + dy * step // steps)])
            time.sleep(0.03)
        self.x.run(["xdotool", "mouseup", "1"])

    def geometry(self, window=None):
        """Client area position and size: (x, y, width, height) on the screen."""
        out = self.x.run(["xwininfo", "-id", window or self.window])
        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def frame_geometry(self, window=None):
        """Outer place and size including the window manager's frame: (x, y, width, height)."""
        window = window or self.window
        x, y, width, height = self.geometry(window)
        out = self.xprop("_NET_FRAME_EXTENTS", window=window)
        numbers = [int(n) for n in re.findall(r"-?\d+", out.split("=", 1)[-1])] if "=" in out else []
        left, right, top, bottom = numbers if len(numbers) == 4 else (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def pane_point(self, note, fraction_y=0.3):
        """A point inside the upper (1) or lower (2) pane, relative to the client area."""
        _, _, width, height = self.geometry()
        upper = round(height * 0.45)
        if note == 1:
            return width // 2, int(upper * fraction_y)
        return width // 2, upper + 6 + int((height - upper - 6) * fraction_y)

    def click_pane(self, note, button=1):
        x, y = self.pane_point(note)
        self.click(x, y, button)

    # ---- another program dragging onto the window ----

    def start_dragsource(self, *args):
        """Another program's window at the top left whose mouse press starts a drag: of the files
        named (a file manager), or with --image FILE of a picture itself (a browser)."""
        if not DRAGSOURCE or not os.path.exists(DRAGSOURCE):
            self.fail("QUILLORY_DRAGSOURCE does not point at the built drag source")
        source = subprocess.Popen([DRAGSOURCE, "--at", "20,20", *args], env=self.env(),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (source.kill(), source.wait(), source.stdout.close()))
        self.dragsource = source  # its output says which action each drop took ("dropped 1": a copy)
        find = ["xdotool", "search", "--onlyvisible", "--name", "^quillory-dragsource$"]
        return wait_until(lambda: self.x.run(find, check=False).split(), 10, message="the drag source window")[0]

    def drag_from(self, source, to_x, to_y):
        """Presses the mouse in the source window and moves it, button held, to a screen point."""
        self.x.run(["xdotool", "mousemove", "--window", source, "80", "60"])
        time.sleep(0.2)
        self.x.run(["xdotool", "mousedown", "1"])
        time.sleep(0.3)
        sx, sy, _, _ = self.geometry(source)
        for step in range(1, 6):
            x = sx + 80 + (to_x - sx - 80) * step // 5
            y = sy + 60 + (to_y - sy - 60) * step // 5
            self.x.run(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(0.12)
        self.x.run(["xdotool", "mouseup", "1"])

    # ---- the editor menu ----

    # Its items top to bottom as the arrow keys walk them (separators are passed over).
    EDITOR_MENU = ("Undo", "Insert", "Save note as . .  .", "Clear this note", "Clear this note (recycle)",
                   "Send email", "Open URL", "Find", "Replace", "Cut", "Delete (recycle)", "Copy", "Paste",
                   "Paste as plain text", "Select All", "Save selection as . . .", "Font", "Use default font",
                   "Spelling", "Settings",
                   "Create backup of notes", "Help with this program", "About this program", "Close")

    def open_editor_menu(self, note):
        """Right-clicks a pane, waits for its menu and moves the pointer away, so that no item
        is highlighted by the mouse."""
        self.click_pane(note, button=3)
        self.wait_popup_menu()
        self.x.run(["xdotool", "mousemove", "0", "0"])

    def choose_menu_item(self, caption, unavailable=("Send email", "Open URL", "Replace")):
        """Picks an item of the open editor menu by its caption with the arrow keys and Return,
        from the nearer end. Qt's menus pass over disabled and hidden items: name them in
        unavailable (by default the hidden ones: Replace always, Send email and Open URL unless
        the selection is an address)."""
        items = [item for item in self.EDITOR_MENU if item not in unavailable]
        index = items.index(caption)
        if index < len(items) - index:
            self.key(*["Down"] * (index + 1), "Return")
        else:
            self.key(*["Up"] * (len(items) - index), "Return")

    def xprop(self, *names, window=None):
        return self.x.run(["xprop", "-id", window or self.window, *names], check=False)

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        self.x.screenshot(path)
        return path

    # ---- files ----

    def note_bytes(self, note):
        """The note file's bytes; nothing before its first save."""
        try:
            with open(self.home.note_path(note), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def note_text(self, note):
        """The visible text of a note file (RTF control words and groups removed)."""
        with open(self.home.note_path(note), "rb") as f:
            return rtf_text(f.read())

    def wait_note_contains(self, note, text, timeout=12):
        def check():
            path = self.home.note_path(note)
            return os.path.exists(path) and text in self.note_text(note)
        wait_until(check, timeout, message=f"note {note} to contain {text!r}")


def read_ini(path):
    """The [General] values of an INI file written by QSettings: str for strings, bytes for
    byte arrays (@ByteArray(...))."""
    values = {}
    section = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                section = line.strip("[]")
                continue
            if section != "General" or "=" not in line:
                continue
            name, raw = line.split("=", 1)
            text = _ini_unescape(raw.strip())
            if text.startswith("@ByteArray(") and text.endswith(")"):
                values[name.strip()] = bytes(ord(c) for c in text[len("@ByteArray("):-1])
            else:
                values[name.strip()] = text[1:] if text.startswith("@@") else text
    return values


def _ini_unescape(raw):
    out = []
    i = 0
    quoted = False
    simple = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}
    while i < len(raw):
        c = raw[i]
        if c == '"':
            quoted = not quoted
            i += 1
            continue
        if c == "\\" and i + 1 < len(raw):
            nxt = raw[i + 1]
            if nxt == "x":
                j = i + 2
                while j < len(raw) and raw[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(raw[i + 2:j], 16)))
                i = j
                continue
            if nxt in "01234567":
                j = i + 1
                while j < len(raw) and raw[j] in "01234567":
                    j += 1
                out.append(chr(int(raw[i + 1:j], 8)))
                i = j
                continue
            out.append(simple.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def write_ini(path, values):
    """Writes [General] values as QSettings reads them: str as text, bytes as a byte array."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = ["[General]"]
    for name, value in values.items():
        if isinstance(value, bytes):
            value = "@ByteArray(" + "".join(f"\\x{b:02x}" for b in value) + ")"
        lines.append(f"{name}={value}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


_DESTINATIONS = re.compile(rb"\{\\\*[^{}]*(\{[^{}]*\}[^{}]*)*\}")


# a control word, a \'hh byte, an escaped \ { or }, any other control symbol, a group mark
# or line break, and a run of plain text
_TOKEN = re.compile(rb"\\([a-zA-Z]+)(-?\d+)? ?|\\'([0-9a-fA-F]{2})|\\([\\{}])|\\.|[{}\r\n]|([^\\{}\r\n]+)", re.S)


def rtf_text(data):
    """A rough plain-text view of RTF for assertions: text of the body, escapes decoded."""
    data = data.split(b"\x00")[0]
    # drop font, colour and other header tables
    for table in (rb"{\fonttbl", rb"{\colortbl", rb"{\stylesheet", rb"{\info", rb"{\*"):
        while True:
            start = data.find(table)
            if start < 0:
                break
            i = rtf_group_end(data, start)
            data = data[:start] + data[i + 1:]
    out = []
    skip = False  # the character standing in for a \uN value is dropped
    for m in _TOKEN.finditer(data):
        word, param, hexbyte, escaped, run = m.group(1, 2, 3, 4, 5)
        if word is not None:
            skip = False
            if word in (b"par", b"line"):
                out.append("\n")
            elif word == b"tab":
                out.append("\t")
            elif word == b"u" and param is not None:
                value = int(param)
                out.append(chr(value + 65536 if value < 0 else value))
                skip = True
        elif hexbyte is not None:
            if not skip:
                out.append(bytes([int(hexbyte, 16)]).decode("cp1252", "replace"))
            skip = False
        elif escaped is not None:
            out.append(escaped.decode())
            skip = False
        elif run is not None:
            out.append(run[1 if skip else 0:].decode("cp1252", "replace"))
            skip = False
        elif m.group(0) in (b"{", b"}"):
            skip = False
    text = "".join(out)
    # join surrogate pairs written as two \u values
    return text.encode("utf-16", "surrogatepass").decode("utf-16", "replace")
