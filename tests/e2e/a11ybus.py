"""The accessibility side of a desktop for end-to-end tests: a private D-Bus session bus with
the AT-SPI bus launcher on it (which starts the AT-SPI registry), as a screen reader's desktop
has. The program is started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, so it joins the
accessibility bus even though no screen reader asks it to."""

import json
import os
import shutil
import subprocess
import sys

from harness import stop_processes, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# pyatspi comes with the system's Python (Debian's python3-pyatspi), which need not be the
# Python running the tests.
ATSPI_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def missing_capability():
    """What this machine lacks for an accessibility test, or None."""
    if not shutil.which("dbus-daemon"):
        return "dbus-daemon is not installed (Debian package dbus-daemon)"
    if not os.path.exists(BUS_LAUNCHER):
        return "the AT-SPI bus launcher is not installed (Debian package at-spi2-core)"
    found = subprocess.run([ATSPI_PYTHON, "-c", "import pyatspi"], capture_output=True, timeout=60)
    if found.returncode != 0:
        return "pyatspi is not installed (Debian package python3-pyatspi)"
    return None


class AccessibilityBus:
    """A session bus and the AT-SPI bus for one X display; stop() ends both."""

    def __init__(self, env):
        self.processes = []
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(self.daemon)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            self.stop()
            raise RuntimeError("dbus-daemon gave no address")
        self.env = dict(env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.env.pop("NO_AT_BRIDGE", None)
        launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(launcher)
        wait_until(self._accessibility_bus_up, 15, interval=0.2, message="the AT-SPI bus")

    def _accessibility_bus_up(self):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                 "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True,
                                timeout=10)
        return result.returncode == 0 and "unix:" in result.stdout

    def program_env(self, env):
        """The environment for the program: on this bus, with its accessibility always on."""
        env = dict(env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.pop("NO_AT_BRIDGE", None)
        return env

    def tree(self, application="Quillory"):
        """The program's accessibility tree (nested dicts: name, role, description, states,
        children, value, actions), or None while it has not joined the bus."""
        result = subprocess.run([ATSPI_PYTHON, os.path.join(HERE, "atspi_dump.py"), application], env=self.env,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError("reading the accessibility tree failed: " + result.stderr.strip())
        return json.loads(result.stdout)

    def text_object(self, name, offsets=(), application="Quillory"):
        """What a screen reader reads of the text object named so (see atspi_dump.py --text),
        or None while it is not on the bus."""
        result = subprocess.run([ATSPI_PYTHON, os.path.join(HERE, "atspi_dump.py"), "--text", application, name,
                                 *[str(o) for o in offsets]], env=self.env, capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError("reading the text object failed: " + result.stderr.strip())
        return json.loads(result.stdout)

    def focus_after(self, action, timeout=30):
        """Runs action (which should move the focus) while listening, and returns the object
        that took the focus and its container: {"focused": node, "container": node}, or None."""
        return self._listen(["--focus", str(timeout)], action, timeout)

    def event_after(self, event_type, action, timeout=30):
        """Runs action while listening, and returns the first event of the type (AT-SPI's name,
        such as "object:property-change:accessible-description"): its source's name and
        description, or None."""
        return self._listen(["--event", event_type, str(timeout)], action, timeout)

    def _listen(self, arguments, action, timeout):
        listener = subprocess.Popen([ATSPI_PYTHON, os.path.join(HERE, "atspi_dump.py"), *arguments],
                                    env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            if listener.stdout.readline().strip() != "ready":
                raise AssertionError("the event listener did not start: " + listener.stderr.read())
            action()
            out, err = listener.communicate(timeout=timeout + 30)
        finally:
            if listener.poll() is None:
                listener.kill()
                listener.wait()
        if listener.returncode != 0:
            raise AssertionError("listening for events failed: " + err.strip())
        return json.loads(out)

    def stop(self):
        stop_processes(self.processes)


def walk(node):
    """Every node of a tree, depth first."""
    if node is None:
        return
    yield node
    for child in node["children"]:
        yield from walk(child)


def find(node, role=None, name=None):
    """The nodes of a tree with this role and/or name."""
    return [n for n in walk(node) if (role is None or n["role"] == role) and (name is None or n["name"] == name)]
