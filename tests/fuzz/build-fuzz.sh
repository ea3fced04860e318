#!/usr/bin/env bash
# Builds a libFuzzer target with clang, ASan and UBSan into build-fuzz/.
#   build-fuzz.sh [NAME]     NAME: rtfreader (the default) or metafile; prints the binary's path
# Objects are kept per target and rebuilt only when their source is newer; two compile at once.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
out="${QUILLORY_FUZZ_BUILD_DIR:-$project/build-fuzz}"
name="${1:-rtfreader}"
rtf="$project/src/richtext/rtf"
pictures=("$rtf/rtfpicture.cpp" "$rtf/metafile.cpp" "$rtf/gdiplayer.cpp" "$rtf/emfrecords.cpp"
          "$rtf/symbolfonts.cpp" "$rtf/codepages.cpp")
case "$name" in
  rtfreader) sources=("$here/rtfreader_fuzz.cpp" "$rtf"/*.cpp) ;;
  metafile) sources=("$here/metafile_fuzz.cpp" "${pictures[@]}") ;;
  *) echo "no fuzz target named $name" >&2; exit 2 ;;
esac
objects="$out/$name.objects"
mkdir -p "$objects"
cxx="$(command -v clang++-14 || command -v clang++)"
# Qt's headers want position-independent code; the Qt and ICU libraries themselves are not
# instrumented, only our sources are.
flags=(-std=c++20 -gline-tables-only -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$project/src" $(pkg-config --cflags Qt6Gui icu-uc))
built=()
for source in "${sources[@]}"; do
  object="$objects/$(basename "$source" .cpp).o"
  built+=("$object")
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ -n "$(find "$project/src" -name '*.h' -newer "$object" -print -quit)" ]; then
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
    "$cxx" "${flags[@]}" -c "$source" -o "$object" 1>&2 &
  fi
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done
"$cxx" -fsanitize=fuzzer,address,undefined "${built[@]}" $(pkg-config --libs Qt6Gui icu-uc) -o "$out/${name}_fuzz" 1>&2
echo "$out/${name}_fuzz"
