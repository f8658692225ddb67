#!/usr/bin/env bash
# A failed stroke on level 1, as a player with normal colour vision and with each of the three
# common colour-vision deficiencies would see it. The game draws the picture (headless); ImageMagick
# applies the full-severity simulation matrices of Machado, Oliveira and Fernandes (2009) in linear
# RGB. Writes failed.png, failed-protanopia.png, failed-deuteranopia.png, failed-tritanopia.png and
# failed-all.png (the four side by side, in that order) into the output folder.
#
#   tools/colour_vision.sh [PROGRAM] [OUTDIR]    default: build/dev/app/strokewise, colour-vision/
set -euo pipefail

program=${1:-build/dev/app/strokewise}
out=${2:-colour-vision}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# Walk 1-2 and 2-3, then 3-2 again: one walked bar, one failed bar, the head on dot 3.
"$program" --headless --level 1 --data-dir "$data" --script - 2>"$data/log" <<SCRIPT
frames 2
tap node_1
tap node_2
tap node_3
tap node_2
wait 0.6
screenshot $out/failed.png
quit
SCRIPT

declare -A matrices=(
    [protanopia]="0.152286 1.052583 -0.204868  0.114503 0.786281 0.099216  -0.003882 -0.048116 1.051998"
    [deuteranopia]="0.367322 0.860646 -0.227968  0.280085 0.672501 0.047413  -0.011820 0.042940 0.968881"
    [tritanopia]="1.255528 -0.076749 -0.178779  -0.078411 0.930809 0.147602  0.004733 0.691367 0.303900"
)
for kind in protanopia deuteranopia tritanopia; do
    convert "$out/failed.png" -colorspace RGB -color-matrix "${matrices[$kind]}" -colorspace sRGB \
        "$out/failed-$kind.png"
done
montage "$out/failed.png" "$out/failed-protanopia.png" "$out/failed-deuteranopia.png" \
    "$out/failed-tritanopia.png" -tile 4x1 -geometry 360x640+6+6 -depth 8 "$out/failed-all.png"
echo "colour_vision: pictures in $out/"
