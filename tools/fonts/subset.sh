#!/usr/bin/env bash
# Writes the game's fonts into assets/fonts/: the Inter faces in tools/fonts/source/, cut down to
# the characters listed in tools/fonts/characters.txt with fontTools' subsetter (Debian's
# python3-fonttools). Kerning and the other default layout features of the kept glyphs stay, and
# so does the whole name table (copyright and licence notice). The same sources give the same
# bytes on every run.
#   usage: tools/fonts/subset.sh [OUTDIR]     (default: assets/fonts)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../assets/fonts}"
mkdir -p "$out"

# Debian's interpreter, whose fontTools the install script provides.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

unicodes="$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$here/characters.txt" | paste -sd, -)"

for face in Inter-Regular Inter-SemiBold Inter-Bold; do
  "$python" -m fontTools.subset "$here/source/$face.otf" \
    --unicodes="$unicodes" \
    --name-IDs='*' --name-languages='*' --notdef-outline \
    --output-file="$out/$face.otf"
  printf '%s.otf: %s -> %s bytes\n' "$face" \
    "$(stat -c %s "$here/source/$face.otf")" "$(stat -c %s "$out/$face.otf")"
done
cp "$here/source/LICENSE-Inter.txt" "$out/LICENSE-Inter.txt"
