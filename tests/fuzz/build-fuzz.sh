#!/usr/bin/env bash
# Builds the RTF reader's libFuzzer target with clang, ASan and UBSan into build-fuzz/.
#   build-fuzz.sh            prints the path of the built binary
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
out="${QUILLORY_FUZZ_BUILD_DIR:-$project/build-fuzz}"
mkdir -p "$out"
cxx="$(command -v clang++-14 || command -v clang++)"
# Qt's headers want position-independent code; the Qt and ICU libraries themselves are not
# instrumented, only our sources are.
"$cxx" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$project/src" $(pkg-config --cflags Qt6Gui icu-uc) \
  "$here/rtfreader_fuzz.cpp" \
  "$project"/src/richtext/rtf/*.cpp \
  $(pkg-config --libs Qt6Gui icu-uc) -o "$out/rtfreader_fuzz" 1>&2
echo "$out/rtfreader_fuzz"
