#!/usr/bin/env python3
"""Start-up to first paint: the whole quillory process against a bare Qt window.

    startup.py BUILD_DIR NOTE_1M.rtf [RUNS]

Run it under an X server (bench/README.md: xvfb-run). Each case runs RUNS times (default 10,
after one warm-up round), the cases taking turns, in fresh HOME/XDG folders; the table gives
medians of the whole process's wall time and of the first paint as the program itself measures
it (from main()).
"""
import os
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
    for line in done.stderr.decode(errors="replace").splitlines():
        if line.startswith("first_paint_ms="):
            inner = float(line.split("=")[1])
    if inner is None:
        raise SystemExit("no first paint reported by %s (exit %d):\n%s" % (cmd[0], done.returncode, done.stderr.decode(errors="replace")))
    return wall, inner


def once(cmd, note):
    """One start in fresh HOME/XDG folders: (wall ms, first paint ms)."""
    home = tempfile.mkdtemp(prefix="quillory-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/runtime", QUILLORY_BENCH_FIRST_PAINT="1",
               QT_QPA_PLATFORM="xcb")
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
    each case alike; the first round warms the caches. Per case: medians of wall time and first
    paint, min and max of the wall time."""
    walls = [[] for _ in commands]
    inners = [[] for _ in commands]
    for k in range(runs + 1):
        for i, (cmd, note) in enumerate(commands):
            wall, inner = once(cmd, note)
            if k:
                walls[i].append(wall)
                inners[i].append(inner)
    return [(statistics.median(w), statistics.median(n), min(w), max(w)) for w, n in zip(walls, inners)]


def main():
    build, note = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    baseline = [os.path.join(build, "bench", "startup_baseline")]
    quillory = [os.path.join(build, "quillory")]
    names = ("bare QMainWindow + 2 empty QTextEdit", "quillory, two empty notes", "quillory, 1 MB note + empty note")
    rows = list(zip(names, cases(runs, (baseline, None), (quillory, None), (quillory, note))))
    print("| case | whole process, median | min | max | first paint inside, median |")
    print("|---|---:|---:|---:|---:|")
    for name, (wall, inner, lo, hi) in rows:
        print("| %s | %.1f ms | %.1f | %.1f | %.1f ms |" % (name, wall, lo, hi, inner))
    print()
    print("empty notes / bare window (whole process): %.2f" % (rows[1][1][0] / rows[0][1][0]))


if __name__ == "__main__":
    main()
