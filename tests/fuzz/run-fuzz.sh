#!/usr/bin/env bash
# Fuzzes the RTF reader for SECONDS (default 60) with the corpus as seeds.
#   run-fuzz.sh SECONDS [extra libFuzzer options]
# Seeds: tests/data/rtf-corpus, the shared corpus (../shared/rtf-samples) when present, and
# tests/fuzz/corpus-regressions. New inputs go to build-fuzz/corpus; a crash is written to
# build-fuzz/ as crash-*: copy it into tests/fuzz/corpus-regressions once it is fixed, and the
# unit tests replay it from then on.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
shift || true
binary="$("$here/build-fuzz.sh")"
out="$(dirname "$binary")"
mkdir -p "$out/corpus"
seeds=("$out/corpus" "$here/corpus-regressions")
[ -d "$project/tests/data/rtf-corpus" ] && seeds+=("$project/tests/data/rtf-corpus")
[ -d "$project/tests/data/pictures" ] && seeds+=("$project/tests/data/pictures")
samples="${QUILLORY_SAMPLES_DIR:-$project/../shared/rtf-samples}"
[ -d "$samples" ] && seeds+=("$samples")
cd "$out"
# The time limit is generous: under nice on a busy machine a 1.5 s input was once starved past 25 s.
export QT_QPA_PLATFORM=offscreen
# ASan's leak check would report Qt's process-wide caches; our own leaks show up under valgrind.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
exec "$binary" -max_total_time="$seconds" -max_len=200000 -timeout=180 -rss_limit_mb=2048 \
  -dict="$here/rtf.dict" -print_final_stats=1 "$@" "${seeds[@]}"
