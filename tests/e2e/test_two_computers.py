"""One set of notes on two computers: two Quillory programs, each with its own home, whose data
folders are links to two folders that two real Syncthing instances keep in step.

Both Syncthing instances listen on 127.0.0.1 only, with discovery, relays, NAT traversal and
usage reporting off; they are introduced to each other by device ID and address through their
REST API, with the API key from their own configuration.
"""

import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import tempfile
import time
import unittest
import urllib.request
import xml.etree.ElementTree as ET

from harness import ARTIFACTS, Home, QuilloryTestCase, rtf_text, wait_until

SYNCTHING = shutil.which("syncthing")
FOLDER_ID = "quillory-notes"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Syncthing:
    """One Syncthing instance with its own home, sharing nothing until introduced."""

    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, "st-" + name)
        self.folder = os.path.join(root, "Sync-" + name)
        os.makedirs(self.folder)
        os.makedirs(os.path.join(self.folder, ".stfolder"))  # Syncthing's marker of a folder it may sync
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.env = dict(os.environ, HOME=self.home, STNODEFAULTFOLDER="1", STNOUPGRADE="1", STNORESTART="1")
        subprocess.run([SYNCTHING, "generate", "--home", self.home, "--no-default-folder", "--skip-port-probing"],
                       env=self.env, check=True, capture_output=True, timeout=60)
        self._confine()
        self.log = open(os.path.join(root, f"syncthing-{name}.log"), "wb")
        self.process = subprocess.Popen(
            [SYNCTHING, "serve", "--home", self.home, "--no-browser", "--no-restart", "--no-upgrade"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_until(self._up, 60, interval=0.2, message=f"Syncthing {name} to answer")
        self.device_id = self.get("/rest/system/status")["myID"]

    def _confine(self):
        """Before the first start: this machine only, nothing announced, nothing reported."""
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        gui = root.find("gui")
        gui.find("address").text = f"127.0.0.1:{self.gui_port}"
        self.api_key = gui.find("apikey").text
        options = root.find("options")
        settings = {
            "listenAddress": f"tcp://127.0.0.1:{self.listen_port}",
            "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false", "relaysEnabled": "false",
            "natEnabled": "false", "urAccepted": "-1", "urSeen": "3", "autoUpgradeIntervalH": "0",
            "crashReportingEnabled": "false", "startBrowser": "false", "setLowPriority": "false",
        }
        for tag, value in settings.items():
            for element in options.findall(tag):
                options.remove(element)
            element = ET.SubElement(options, tag)
            element.text = value
        tree.write(path)

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", data=data, method=method,
                                         headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as response:
            text = response.read()
            return json.loads(text) if text.strip() else None

    def get(self, path):
        return self.request("GET", path)

    def _up(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Syncthing {self.name} exited with {self.process.returncode}")
        try:
            return self.get("/rest/system/ping")
        except OSError:
            return None

    def introduce(self, other):
        """Knows the other device at its one address, and shares the notes folder with it."""
        self.request("PUT", f"/rest/config/devices/{other.device_id}", {
            "deviceID": other.device_id, "name": other.name,
            "addresses": [f"tcp://127.0.0.1:{other.listen_port}"], "autoAcceptFolders": False})
        self.request("PUT", f"/rest/config/folders/{FOLDER_ID}", {
            "id": FOLDER_ID, "label": "notes", "path": self.folder, "type": "sendreceive",
            "rescanIntervalS": 10, "fsWatcherEnabled": True, "fsWatcherDelayS": 1,
            "devices": [{"deviceID": self.device_id}, {"deviceID": other.device_id}]})

    def pause(self, other, paused=True):
        """Stops (or resumes) talking to the other device, as a laptop off the network would."""
        self.request("POST", f"/rest/system/{'pause' if paused else 'resume'}?device={other.device_id}")

    def connected_to(self, other):
        connections = self.get("/rest/system/connections")["connections"]
        return connections.get(other.device_id, {}).get("connected", False)

    def in_sync(self):
        """The folder is idle and nothing is left to pull."""
        status = self.get(f"/rest/db/status?folder={FOLDER_ID}")
        return status.get("state") == "idle" and status.get("needTotalItems", 1) == 0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Computer:
    """One user's Quillory: its own home, its data folder a link to its synced folder."""

    def __init__(self, name, home, synced):
        self.name = name
        self.home = home
        self.synced = synced
        self.process = None
        self.window = None
        self.log_path = os.path.join(home.root, "quillory.log")
        os.makedirs(os.path.dirname(home.data_folder), exist_ok=True)
        os.symlink(synced, home.data_folder)


@unittest.skipUnless(SYNCTHING, "needs Debian's syncthing (scripts/install-deps --test)")
class NotesOnTwoComputers(QuilloryTestCase):
    def setUp(self):
        super().setUp()
        self.root = tempfile.mkdtemp(prefix="quillory-sync-")
        self.syncthings = []
        self.addCleanup(self._stop_syncthings)
        self.a_st = Syncthing(self.root, "A")
        self.syncthings.append(self.a_st)
        self.b_st = Syncthing(self.root, "B")
        self.syncthings.append(self.b_st)
        self.a_st.introduce(self.b_st)
        self.b_st.introduce(self.a_st)
        wait_until(lambda: self.a_st.connected_to(self.b_st) and self.b_st.connected_to(self.a_st), 90,
                   interval=0.5, message="the two Syncthing instances to connect")
        # A is the harness's own home; B gets a second one.
        self.a = Computer("A", self.home, self.a_st.folder)
        self.b = Computer("B", Home(), self.b_st.folder)
        self.addCleanup(self.b.home.remove)
        self.computers = (self.a, self.b)

    def tearDown(self):
        # The harness ends A's program and removes A's home; B's is ended here.
        if hasattr(self, "computers"):
            self.use(self.b)
            self.kill()
            if self._failed():
                os.makedirs(ARTIFACTS, exist_ok=True)
                shutil.copy(self.b.log_path, os.path.join(ARTIFACTS, "two_computers_quillory_B.log"))
            self.use(self.a)
        super().tearDown()

    def _stop_syncthings(self):
        for st in self.syncthings:
            st.stop()
        if self._failed():
            os.makedirs(ARTIFACTS, exist_ok=True)
            for name in os.listdir(self.root):
                if name.endswith(".log"):
                    shutil.copy(os.path.join(self.root, name), os.path.join(ARTIFACTS, "two_computers_" + name))
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # ---- two programs on one screen ----

    def use(self, computer):
        """Points the harness's helpers (keys, windows, log) at one of the two programs."""
        self.current = computer
        self.home = computer.home
        self.process = computer.process
        self.window = computer.window
        self.log_path = computer.log_path

    def start_on(self, computer):
        self.use(computer)
        self.start()
        computer.process, computer.window = self.process, self.window

    def windows_of(self, computer):
        """The visible managed windows of one program: its main window and any notice it shows."""
        self.use(computer)
        return self.search_windows(name=".*")

    def notice_of(self, computer, timeout=30):
        return wait_until(lambda: [w for w in self.windows_of(computer) if w != computer.window], timeout,
                          message=f"a notice on {computer.name}")[0]

    def dismiss_notices(self, computer):
        """Answers every notice of one program with Return, as its user would."""
        for _ in range(8):
            notices = [w for w in self.windows_of(computer) if w != computer.window]
            if not notices:
                return
            window = notices[-1]
            self.x.run(["xdotool", "windowactivate", window], check=False)
            try:
                wait_until(lambda: self.x.run(["xdotool", "getactivewindow"], check=False).strip() == window, 5,
                           interval=0.2, message="the notice to take the keyboard")
            except AssertionError:
                continue
            self.key("Return")
            try:
                wait_until(lambda: window not in self.windows_of(computer), 5, message="the notice to close")
            except AssertionError:
                pass
        self.assertEqual([w for w in self.windows_of(computer) if w != computer.window], [],
                         f"the notices on {computer.name} would not close")

    def type_on(self, computer, text):
        """Types at the end of the upper note of one program."""
        self.use(computer)
        self.activate()
        self.click_pane(1)
        self.key("ctrl+End")
        self.type(text)

    def log_of(self, computer):
        with open(computer.log_path, "r", errors="replace") as f:
            return f.read()

    def synced_text(self, computer, *parts):
        with open(os.path.join(computer.synced, *parts), "rb") as f:
            return rtf_text(f.read())

    def wait_synced(self, timeout=60):
        wait_until(lambda: self.a_st.in_sync() and self.b_st.in_sync(), timeout, interval=0.5,
                   message="both Syncthing instances to be in sync")

    def every_version(self):
        """The upper note and every recycled note on both computers, as text."""
        texts = []
        for computer in self.computers:
            texts.append(self.synced_text(computer, "quillory_sav1.rtf"))
            recycled = os.path.join(computer.synced, "recycled notes")
            for name in sorted(os.listdir(recycled)) if os.path.isdir(recycled) else []:
                texts.append(self.synced_text(computer, "recycled notes", name))
        return "\n".join(texts)

    def strays(self, computer):
        """Locks and temporary files of ours left in a synced folder. Syncthing's own partial
        downloads (".syncthing.*.tmp") are not among them: Syncthing keeps one for reuse when a
        pull gives way to a newer local version (a conflict), never sends it to the other side,
        and removes it itself after a day."""
        found = []
        for folder, dirs, files in os.walk(computer.synced):
            dirs[:] = [d for d in dirs if d != ".stfolder"]
            for name in files + dirs:
                if name.startswith((".syncthing.", "~syncthing~")):
                    continue
                if name.endswith((".lock", ".tmp")) or re.search(r"\.rtf\.\w{6}$", name):
                    found.append(os.path.join(folder, name))
        return found

    # ---- the test ----

    def test_one_set_of_notes_on_two_computers(self):
        # The other computer's lock, synced in (as an older program on it left one): no hindrance.
        with open(os.path.join(self.a.synced, ".quillory.lock"), "w") as f:
            f.write("4242\nquillory\notherbox\n")
        wait_until(lambda: os.path.exists(os.path.join(self.b.synced, ".quillory.lock")), 60,
                   message="the other computer's lock to arrive on B")
        self.start_on(self.a)
        self.start_on(self.b)
        self.assertIsNone(self.a.process.poll())
        self.assertIsNone(self.b.process.poll())
        os.remove(os.path.join(self.a.synced, ".quillory.lock"))

        # Typed on A, shown in B's pane after A's autosave and the sync; several runs for the figures.
        delays = []
        for run in range(3):
            word = f"fromA{run}"
            reloads = self.log_of(self.b).count("reloaded")
            self.dismiss_notices(self.a)
            self.type_on(self.a, " " + word)
            last_key = time.monotonic()
            wait_until(lambda: self.log_of(self.b).count("reloaded") > reloads
                       and word in self.synced_text(self.b, "quillory_sav1.rtf"), 60, interval=0.05,
                       message=f"B's pane to show {word}")
            delays.append(time.monotonic() - last_key)
        print(f"\nA's last key to B's pane: {', '.join(f'{d:.2f}' for d in delays)} s "
              f"(median {statistics.median(delays):.2f} s)", flush=True)
        # B's pane holds A's words: what B's user types next is saved after them.
        self.dismiss_notices(self.b)
        self.type_on(self.b, " andB")
        wait_until(lambda: "fromA2 andB" in self.synced_text(self.a, "quillory_sav1.rtf"), 60,
                   message="B's addition to reach A")
        self.wait_synced()

        # Both users type at the same time, each before the other's version arrives: the two
        # autosaves fall within a second of each other, the second over the first's arrival.
        for computer in self.computers:
            self.dismiss_notices(computer)
        self.type_on(self.a, " alpha1")
        self.type_on(self.b, " beta1")
        self.type_on(self.a, " alpha2")
        self.type_on(self.b, " beta2")
        self.settle_and_check_told("online", ("alpha1", "alpha2", "beta1", "beta2"))

        # Both computers apart, both users type, then they meet again: Syncthing keeps the
        # losing version as a conflict copy.
        self.a_st.pause(self.b_st)
        self.b_st.pause(self.a_st)
        wait_until(lambda: not self.a_st.connected_to(self.b_st) and not self.b_st.connected_to(self.a_st), 30,
                   message="the two computers to be apart")
        self.type_on(self.a, " gamma1")
        self.type_on(self.b, " delta1")
        for computer, word in ((self.a, "gamma1"), (self.b, "delta1")):
            wait_until(lambda: word in self.synced_text(computer, "quillory_sav1.rtf"), 30,
                       message=f"{computer.name}'s autosave")
        self.a_st.pause(self.b_st, False)
        self.b_st.pause(self.a_st, False)
        self.settle_and_check_told("apart", ("gamma1", "delta1"))
        self.assertIn("sync-conflict", self.log_of(self.a) + self.log_of(self.b))

    def settle_and_check_told(self, stage, words):
        """Each user is told, the two folders agree again, and every word of both sides is in a
        note or among the recycled notes, on both computers; no conflict copy beside the notes,
        no lock or file in transfer anywhere."""
        for computer in self.computers:
            self.notice_of(computer, timeout=90)
        self.screenshot(f"two_computers_told_{stage}")
        for computer in self.computers:
            self.dismiss_notices(computer)
        # Copies that arrive late bring one more notice: answer those too. Settled means both
        # engines have nothing left to do, both folders hold the same notes and no file is in
        # transfer; a file in transfer then would be one left behind.
        def settled():
            for computer in self.computers:
                self.dismiss_notices(computer)
            return (self.a_st.in_sync() and self.b_st.in_sync()
                    and self.synced_text(self.a, "quillory_sav1.rtf") == self.synced_text(self.b, "quillory_sav1.rtf")
                    and not self.strays(self.a) and not self.strays(self.b))
        try:
            wait_until(settled, 90, interval=1, message=f"{stage}: both computers to settle")
        except AssertionError:
            pass  # the checks below say what is wrong
        versions = self.every_version()
        for word in ("fromA0", "fromA1", "fromA2", "andB", *words):
            self.assertIn(word, versions, f"{stage}: {word} kept")
        for computer in self.computers:
            beside = [n for n in os.listdir(computer.synced)
                      if "conflict" in n and not n.startswith((".syncthing.", "~syncthing~"))]
            self.assertEqual(beside, [], f"{stage}: conflict copies beside the notes on {computer.name}")
            self.assertEqual(self.strays(computer), [], stage)


if __name__ == "__main__":
    unittest.main()
