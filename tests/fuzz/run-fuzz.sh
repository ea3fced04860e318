#!/usr/bin/env bash
# Fuzzes the RTF reader for SECONDS (default 60) with the corpus as seeds.
#   run-fuzz.sh SECONDS [extra libFuzzer options]
# QUILLORY_FUZZ_TARGET=metafile fuzzes the drawing of Windows metafiles instead: its seeds are
# the drawings of the same corpus (metafile-seeds.py), its corpus build-fuzz/metafile-corpus.
# Seeds: tests/data/rtf-corpus, the shared corpus (../shared/rtf-samples) when present, and
# tests/fuzz/corpus-regressions. New inputs go to build-fuzz/corpus; a crash is written to
# build-fuzz/ as crash-*: copy it into tests/fuzz/corpus-regressions once it is fixed, and the
# unit tests replay it from then on.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
shift || true
target="${QUILLORY_FUZZ_TARGET:-rtfreader}"
binary="$("$here/build-fuzz.sh" "$target")"
out="$(dirname "$binary")"
samples="${QUILLORY_SAMPLES_DIR:-$project/../shared/rtf-samples}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
if [ "$target" = metafile ]; then
  mkdir -p "$out/metafile-corpus"
  shopt -s nullglob globstar
  "$here/metafile-seeds.py" "$out/metafile-seeds" "$project"/tests/data/rtf-corpus/*.rtf "$samples"/**/*.rtf 1>&2
  cd "$out"
  exec "$binary" -max_total_time="$seconds" -max_len=400000 -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 "$@" "$out/metafile-corpus" "$out/metafile-seeds"
fi
mkdir -p "$out/corpus"
seeds=("$out/corpus" "$here/corpus-regressions")
[ -d "$project/tests/data/rtf-corpus" ] && seeds+=("$project/tests/data/rtf-corpus")
[ -d "$project/tests/data/pictures" ] && seeds+=("$project/tests/data/pictures")
[ -d "$samples" ] && seeds+=("$samples")
cd "$out"
# The time limit is generous: under nice on a busy machine a 1.5 s input was once starved past 25 s.
export QT_QPA_PLATFORM=offscreen
# ASan's leak check would report Qt's process-wide caches; our own leaks show up under valgrind.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
exec "$binary" -max_total_time="$seconds" -max_len=200000 -timeout=180 -rss_limit_mb=2048 \
  -dict="$here/rtf.dict" -print_final_stats=1 "$@" "${seeds[@]}"
