#!/usr/bin/env bash
# Produces the reference texts of the RTF corpus with LibreOffice, once; the outputs are
# committed and the corpus tests compare our reader against them.
#   make-expected.sh [SAMPLES_DIR]     (default: ../shared/rtf-samples beside the project)
# Inputs: tests/data/rtf-corpus and, when present, the shared corpus. For each NAME.rtf it
# writes NAME.txt (LibreOffice "Text (encoded)", UTF-8) and NAME.html. The outputs of files
# under GPL or LGPL are listed in .gitignore here and stay out of the repository.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../../.." && pwd)"
samples="${1:-$project/../shared/rtf-samples}"
command -v soffice >/dev/null || { echo "soffice (LibreOffice) is needed" >&2; exit 1; }
profile="$(mktemp -d)"
work="$(mktemp -d)"
trap 'rm -rf "$profile" "$work"' EXIT
shopt -s nullglob
declare -A seen
files=()
# A file is taken once by its content (the project keeps some shared files under names of
# its own), the project's copy first.
for f in "$project/tests/data/rtf-corpus"/*.rtf "$samples"/*.rtf; do
  sum="$(sha256sum < "$f" | cut -d' ' -f1)"
  [ -n "${seen[$sum]:-}" ] && continue
  seen[$sum]=1
  files+=("$f")
done
[ ${#files[@]} -gt 0 ] || { echo "no .rtf files found" >&2; exit 1; }
# LibreOffice decides by content; a file that is not RTF would be opened by another filter,
# so every input is forced through the RTF import filter.
lo() { soffice -env:UserInstallation="file://$profile" --headless --infilter="Rich Text Format" "$@" >/dev/null 2>&1; }
# LibreOffice makes relative links absolute against the input's folder: read copies from one
# folder and take that folder out of the HTML again, so the outputs do not depend on paths here.
mkdir -p "$work/in"
cp "${files[@]}" "$work/in/"
inputs=("$work/in"/*.rtf)
lo --convert-to 'txt:Text (encoded):UTF8' --outdir "$work/txt" "${inputs[@]}"
lo --convert-to 'html:HTML (StarWriter)' --outdir "$work/html" "${inputs[@]}"
sed -i "s|$work/in/||g" "$work/html"/*.html
for f in "${files[@]}"; do
  name="$(basename "$f" .rtf)"
  cp "$work/txt/$name.txt" "$here/$name.txt" 2>/dev/null || echo "no text for $name" >&2
  cp "$work/html/$name.html" "$here/$name.html" 2>/dev/null || echo "no html for $name" >&2
done
soffice --version 2>/dev/null | head -1 > "$here/GENERATED-BY"
