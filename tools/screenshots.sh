#!/usr/bin/env bash
# The screenshots of the game's AppStream metadata (and of its web page), drawn by the game itself
# under --headless: virtual clocks, a fixed wall clock and a fresh data folder make every run give
# the same pictures. Writes main-menu.png, level-menu.png, puzzle.png and win.png into OUTDIR.
#
#   tools/screenshots.sh [PROGRAM] [OUTDIR]    default: build/dev/app/strokewise, docs/screenshots
set -euo pipefail

program=${1:-build/dev/app/strokewise}
out=${2:-docs/screenshots}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run() {
    "$program" --headless --data-dir "$data/$1" --wall-clock 2026-12-24T12:00:00 "${@:2}" \
        --script - 2>>"$data/log" || {
        cat "$data/log" >&2
        exit 1
    }
}

# The logo hands over to the main menu after 3 s; Play leads to the level selection.
run menus <<SCRIPT
wait 4.5
screenshot $out/main-menu.png
tap btnStart
wait 1.5
screenshot $out/level-menu.png
quit
SCRIPT

# Level 12 half drawn, with a hint's numbers on the dots ahead.
run puzzle --level 12 <<SCRIPT
wait 1
tap node_3
tap node_1
tap node_2
tap btnTip
wait 3
screenshot $out/puzzle.png
quit
SCRIPT

# Level 1 won at once: three stars.
run win --level 1 <<SCRIPT
wait 1
tap node_1
tap node_2
tap node_3
tap node_1
wait 3
screenshot $out/win.png
quit
SCRIPT
echo "screenshots: pictures in $out/"
