#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/), makes the notes and measures everything in
# README.md here in one run. Needs python3 and xvfb-run (start-up); LibreOffice is optional.
#   bench/run-all.sh [OUTDIR]        (notes and results go to OUTDIR, default /tmp/quillory-bench)
# Set PEERS_GEN to a generator of the same dialect (for example the shared bench-peers'
# gen_notes.py) to read its 10 MB note too. Set RTF_SAMPLES to the shared RTF samples folder to
# measure the notes of tables and of objects too (make-table-notes.py).
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-/tmp/quillory-bench}"
build="$project/build-bench"
mkdir -p "$out"
cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BUILD_BENCH=ON \
  -DQUILLORY_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target rtfbench picturebench picturesoak startup_baseline largenotes menubench accessbench quillory >/dev/null
python3 "$project/bench/make-notes.py" "$out" 50k=51200 100k=102400 1m=1048576 5m=5242880 10m=10485760 \
  line50k=51200:line line5m=5242880:line
if [ -n "${RTF_SAMPLES:-}" ]; then
  python3 "$project/bench/make-table-notes.py" "$out" "$RTF_SAMPLES"
fi
inputs=("$out/100k.rtf" "$out/1m.rtf" "$out/10m.rtf")
if [ -n "${PEERS_GEN:-}" ]; then
  mkdir -p "$out/peers"
  python3 "$PEERS_GEN" "$out/peers" 10m=10485760 >/dev/null
  inputs+=("$out/peers/10m.rtf")
fi
export QT_QPA_PLATFORM=offscreen
echo "## reader and writer (median of 5)"
"$build/bench/rtfbench" --runs 5 "${inputs[@]}" 2>/dev/null
echo
echo "## reader and writer, memory kept by malloc between runs (median of 5)"
# Each run above starts on memory fresh from the kernel, as a note's first load does; on a
# virtual machine those page faults can cost more than the code. Here freed memory stays in the
# process, so the figures are the code's own.
MALLOC_MMAP_THRESHOLD_=1073741824 MALLOC_TRIM_THRESHOLD_=4294967295 MALLOC_TOP_PAD_=268435456 \
  "$build/bench/rtfbench" --runs 5 "${inputs[@]}" 2>/dev/null
echo
echo "## peak memory of the whole process while loading"
for f in "$out/1m.rtf" "$out/10m.rtf"; do "$build/bench/rtfbench" --rss "$f" 2>/dev/null; done
echo
echo "## a note with 30 screenshots (1280 x 800 PNG)"
"$build/bench/picturebench" --runs 5 "$out/screenshots.rtf" 2>/dev/null
echo "memory kept by malloc between runs:"
MALLOC_MMAP_THRESHOLD_=1073741824 MALLOC_TRIM_THRESHOLD_=4294967295 MALLOC_TOP_PAD_=268435456 \
  "$build/bench/picturebench" --runs 5 "$out/screenshots.rtf" 2>/dev/null | tail -n +2
"$build/bench/picturebench" --rss "$out/screenshots.rtf" 2>/dev/null
echo
echo "## large notes in the main window"
"$build/bench/largenotes" "$out/50k.rtf" "$out/1m.rtf" "$out/5m.rtf" "$out/10m.rtf" 2>/dev/null
"$build/bench/largenotes" --steps "one paragraph" "$out/line50k.rtf" "$out/line5m.rtf" 2>/dev/null
if [ -n "${RTF_SAMPLES:-}" ]; then
  "$build/bench/largenotes" --steps "notes of tables" "$out/tables50k.rtf" "$out/tables5m.rtf" 2>/dev/null
  "$build/bench/largenotes" --steps "one table" "$out/onetable700.rtf" "$out/onetable10000.rtf" 2>/dev/null
  "$build/bench/largenotes" --rss "$out/objects20m.rtf" 2>/dev/null
fi
echo
echo "## pictures pasted, deleted, the deletes undone, the note cleared (memory, 3 rounds)"
"$build/bench/picturesoak" 3 2>/dev/null
echo
echo "## the note menu with 20 MB selected"
"$build/bench/menubench" 20 2>/dev/null
echo
echo "## what assistive technology asks of a long note"
"$build/bench/accessbench" 5 2>/dev/null
echo
echo "## peak memory of the main window with a 10 MB note, laid out (Qt's layout, then ours)"
QUILLORY_TEXT_LAYOUT=qt "$build/bench/largenotes" --rss "$out/10m.rtf" 2>/dev/null
QUILLORY_TEXT_LAYOUT=lazy "$build/bench/largenotes" --rss "$out/10m.rtf" 2>/dev/null
echo
echo "## start-up to first paint (under Xvfb)"
unset QT_QPA_PLATFORM
for layout in qt lazy; do
  echo "### with QUILLORY_TEXT_LAYOUT=$layout"
  QUILLORY_TEXT_LAYOUT=$layout xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    python3 "$project/bench/startup.py" "$build" "$out/1m.rtf" 10
done
if command -v soffice >/dev/null && [ -n "${WITH_LIBREOFFICE:-}" ]; then
  echo
  echo "## LibreOffice, same 10 MB note (whole process, one run)"
  profile="$(mktemp -d)"
  start=$(date +%s.%N)
  soffice -env:UserInstallation="file://$profile" --headless --convert-to 'txt:Text (encoded):UTF8' \
    --outdir "$out/lo" "$out/10m.rtf" >/dev/null 2>&1
  echo "LibreOffice 10m.rtf -> txt: $(echo "$(date +%s.%N) - $start" | bc) s"
  rm -rf "$profile"
fi
