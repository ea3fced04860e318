#!/usr/bin/env python3
"""Start-up to first paint: the whole quillory process against a bare Qt window.

    startup.py BUILD_DIR NOTE_1M.rtf [RUNS]

Run it under an X server (bench/README.md: xvfb-run). Each case runs RUNS times (default 10,
after one warm-up round), the cases taking turns, in fresh HOME/XDG folders; the table gives
medians of the whole process's wall time and of the first paint as the program itself measures
it (from main()).
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd, env):
    start = time.perf_counter()
    done = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    wall = (time.perf_counter() - start) * 1000
    inner = None
    read = 0.0
    for line in done.stderr.decode(errors="replace").splitlines():
        if line.startswith("first_paint_ms="):
            inner = float(line.split("=")[1])
        found = re.search(r"read_ms=([0-9.]+)", line)
        if found:  # each note read into its document, as the program timed it
            read += float(found.group(1))
    if inner is None:
        raise SystemExit("no first paint reported by %s (exit %d):\n%s" % (cmd[0], done.returncode, done.stderr.decode(errors="replace")))
    return wall, inner, read


def once(cmd, note):
    """One start in fresh HOME/XDG folders: (wall ms, first paint ms)."""
    home = tempfile.mkdtemp(prefix="quillory-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/runtime", QUILLORY_BENCH_FIRST_PAINT="1",
               QT_QPA_PLATFORM="xcb", QT_LOGGING_RULES="quillory.timing.debug=true")
    os.makedirs(home + "/runtime", mode=0o700)
    if note:
        folder = home + "/data/Marrowby/quillory"
        os.makedirs(folder)
        shutil.copy(note, folder + "/quillory_sav1.rtf")
    try:
        return run(cmd, env)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def cases(runs, *commands):
    """Runs the cases in turn, round after round, so that a machine whose speed drifts weighs on
    each case alike; the first round warms the caches. Per case: medians of wall time, first
    paint and the notes' reading inside the process, min and max of the wall time."""
    results = [[] for _ in commands]
    for k in range(runs + 1):
        for i, (cmd, note) in enumerate(commands):
            measured = once(cmd, note)
            if k:
                results[i].append(measured)
    rows = []
    for measured in results:
        walls, inners, reads = zip(*measured)
        rows.append((statistics.median(walls), statistics.median(inners), min(walls), max(walls),
                     statistics.median(reads)))
    return rows


def main():
    build, note = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    baseline = [os.path.join(build, "bench", "startup_baseline")]
    quillory = [os.path.join(build, "quillory")]
    names = ("bare QMainWindow + 2 empty QTextEdit", "quillory, two empty notes", "quillory, 1 MB note + empty note")
    rows = list(zip(names, cases(runs, (baseline, None), (quillory, None), (quillory, note))))
    print("| case | whole process, median | min | max | first paint inside, median | reading the notes inside, median |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, (wall, inner, lo, hi, read) in rows:
        print("| %s | %.1f ms | %.1f | %.1f | %.1f ms | %.1f ms |" % (name, wall, lo, hi, inner, read))
    print()
    bare, empty, full = (row[1] for row in rows)
    print("empty notes / bare window (whole process): %.2f" % (empty[0] / bare[0]))
    print("1 MB note / (bare window + reading the note), first paint inside: %.2f; whole process: %.2f"
          % (full[1] / (bare[1] + full[4]), full[0] / (bare[0] + full[4])))


if __name__ == "__main__":
    main()
