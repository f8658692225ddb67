#!/usr/bin/env bash
# The CPU the game's screens cost in a window, side by side with a blank SDL window. Each case
# runs under its own virtual display: the program starts, is set up by a script where needed (the
# script ends with `live`, which hands the window to the game's own frame loop), settles, and then
# its CPU time (user + system of all its threads, /proc/PID/stat) is read over a measuring span.
#
#   bench/idle_cpu.sh [PROGRAM] [SECONDS] [CASE...]
#       PROGRAM  default build/release/app/strokewise (bench/blank_window beside it in
#                ../bench/blank_window)
#       SECONDS  the measuring span of each case, default 20
#       CASE     blank60 blank60sw blank1 still ad win fades arrivals stroke (default: all)
#
# Under Xvfb the only GL is Mesa's llvmpipe, which the game passes over for SDL's software
# renderer; the blank window is shown with both. With SDL_RENDER_DRIVER=opengl in the environment
# the game and blank60 both take SDL's GL renderer instead: the game's GPU path, on a GL that
# draws on the processor (a stand-in for a GPU: it shows how much the game asks of the renderer
# each frame, not what a real GPU would cost).
#
# Each line gives the whole process's share of a core and its main thread's, each beside blank60.
#
# Targets: an animating screen (the ad's countdown, the win panel, screen fades) at most 1.5
# times the blank window drawing 60 frames a second; a still puzzle with its clock at most 1% of
# a core.
set -euo pipefail

program=${1:-build/release/app/strokewise}
span=${2:-20}
shift $(($# < 2 ? $# : 2))
cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(blank60 blank60sw blank1 still ad win fades arrivals stroke)
blank=${BLANK_WINDOW:-$(dirname "$program")/../bench/blank_window}
if [[ ! -x $program ]]; then
    echo "idle_cpu: no program at $program (build the release preset first)" >&2
    exit 1
fi
if [[ ! -x $blank ]]; then
    echo "idle_cpu: no blank window program at $blank" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU time of a process in clock ticks: fields 14 and 15 of /proc/PID/stat, read after the
# command name (which may hold spaces) ends with ')'. With a second argument, of that thread.
cpu_ticks() {
    local stat
    stat=$(<"/proc/$1${2:+/task/$2}/stat")
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
}

# The answer of a level (1-based) as `tap node_N` lines, from the shipped levels.
answer_taps() {
    python3 - "$1" "$(dirname "$program")/assets/levels.json" <<'EOF'
import json, sys
level = json.load(open(sys.argv[2]))[int(sys.argv[1]) - 1]
print("\n".join("tap node_%d" % node for node in level[2]))
EOF
}

# A stroke along the answer of a level (1-based) as press, drag and frames lines, about SPAN
# seconds of frames, the finger moving from dot to dot in even steps; it stops short of the last
# dot, lets go (the board takes the stroke back) and starts again, so the level is never won.
stroke_drags() {
    printf 'frames 2\ndump\nquit\n' |
        "$program" --headless --level "$1" --data-dir "$work/dump-data" --script - 2>/dev/null |
        python3 -c '
import json, sys
state = json.loads(sys.stdin.readline())
level = json.load(open(sys.argv[2]))[int(sys.argv[1]) - 1]
span = float(sys.argv[3])
where = {}
def walk(node):
    if isinstance(node, dict):
        if str(node.get("name", "")).startswith("node_") and "pos" in node:
            where[node["name"]] = node["pos"]
        for value in node.values():
            walk(value)
    elif isinstance(node, list):
        for value in node:
            walk(value)
walk(state)
dots = [where["node_%d" % node] for node in level[2]][:-1]
steps = 6
frames = 0
while frames < span * 60:
    print("press %.1f %.1f\nframes 1" % tuple(dots[0]))
    for (x0, y0), (x1, y1) in zip(dots, dots[1:]):
        for step in range(1, steps + 1):
            t = step / steps
            print("drag %.1f %.1f\nframes 1" % (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t))
            frames += 1
    print("release %.1f %.1f\nframes 30" % tuple(dots[-1]))
    frames += 31
' "$1" "$(dirname "$program")/assets/levels.json" "$2"
}

# measure NAME SETTLE COMMAND...: the command's share of a core after SETTLE seconds, over the span.
measure() {
    local name=$1 settle=$2
    shift 2
    local log="$work/$name.log"
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$@" 2>"$log" >/dev/null &
    local runner=$!
    local base
    base=$(basename "$1")
    # xvfb-run starts the program as its child or grandchild; find it by parent, not by name.
    local pid=""
    for _ in $(seq 100); do
        pid=$(pgrep -P "$runner" -x "$base" || true)
        [[ -n $pid ]] && break
        for child in $(pgrep -P "$runner" || true); do
            pid=$(pgrep -P "$child" -x "$base" || true)
            [[ -n $pid ]] && break 2
        done
        sleep 0.1
    done
    if [[ -z $pid ]]; then
        echo "idle_cpu: $name did not start" >&2
        cat "$log" >&2
        kill "$runner" 2>/dev/null || true
        return 1
    fi
    sleep "$settle"
    local hz before mainBefore start after mainAfter end
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks "$pid")
    mainBefore=$(cpu_ticks "$pid" "$pid")
    start=$(date +%s.%N)
    sleep "$span"
    after=$(cpu_ticks "$pid")
    mainAfter=$(cpu_ticks "$pid" "$pid")
    end=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    awk -v t=$((after - before)) -v m=$((mainAfter - mainBefore)) -v hz="$hz" -v s="$start" \
        -v e="$end" 'BEGIN { printf "%.2f %.2f\n", 100 * t / hz / (e - s), 100 * m / hz / (e - s) }'
}

describe() {
    case $1 in
        blank60) echo "blank window, 60 frames a second" ;;
        blank60sw) echo "  the same, software renderer" ;;
        blank1) echo "blank window, 1 frame a second" ;;
        still) echo "still puzzle, clock ticking (level 1)" ;;
        ad) echo "house ad countdown (rewarded video)" ;;
        win) echo "win panel arriving and shown (level 1)" ;;
        fades) echo "screen changes: fades in and out" ;;
        arrivals) echo "win panel arriving and leaving, over and over" ;;
        stroke) echo "a stroke drawn on the largest board (256)" ;;
    esac
}

run_case() {
    local data="$work/data-$1"
    mkdir -p "$data"
    case $1 in
        blank60) measure blank60 2 "$blank" --fps 60 ;;
        blank60sw) measure blank60sw 2 "$blank" --fps 60 --software ;;
        blank1) measure blank1 2 "$blank" --fps 1 ;;
        still) measure still 4 "$program" --level 1 --data-dir "$data" ;;
        ad)
            # No hints left (spent on the largest board, headless), so the hint button opens the
            # shop; its video is a house ad whose countdown runs longer than the span.
            printf '{"DesktopAdNetwork": {"firstReadySeconds": 1, "rewardedSeconds": 600}}\n' \
                >"$work/ad-settings.json"
            printf 'frames 2\ntap btnTip\ntap btnTip\ntap btnTip\nframes 2\nquit\n' |
                "$program" --headless --level 256 --data-dir "$data" --script - >/dev/null 2>&1
            printf 'frames 2\nwait 2\ntap btnTip\nwait 1\ntap btnVideo\nlive 100000\n' \
                >"$work/ad.script"
            measure ad 8 "$program" --level 256 --data-dir "$data" \
                --settings "$work/ad-settings.json" --script "$work/ad.script"
            ;;
        win)
            { printf 'frames 2\n'; answer_taps 1; printf 'live 100000\n'; } >"$work/win.script"
            measure win 1 "$program" --level 1 --data-dir "$data" --script "$work/win.script"
            ;;
        fades)
            {
                printf 'wait 4.5\n'
                for _ in $(seq 200); do
                    printf 'tap btnStart\nlive 2.6\ntap btnBack\nlive 2.6\n'
                done
            } >"$work/fades.script"
            measure fades 6 "$program" --data-dir "$data" --script "$work/fades.script"
            ;;
        arrivals)
            # The panel slides in (1 s), "Play again" slides it out (2 s), and the level is won
            # again.
            {
                printf 'frames 2\n'
                for _ in $(seq 100); do
                    answer_taps 1
                    printf 'live 1.1\ntap btnRetry\nlive 2.1\n'
                done
            } >"$work/arrivals.script"
            measure arrivals 2 "$program" --level 1 --data-dir "$data" \
                --script "$work/arrivals.script"
            ;;
        stroke)
            { stroke_drags 256 $((span * 3 + 60)); printf 'live 100000\n'; } >"$work/stroke.script"
            measure stroke 3 "$program" --level 256 --data-dir "$data" --script "$work/stroke.script"
            ;;
        *)
            echo "idle_cpu: no case $1" >&2
            return 1
            ;;
    esac
}

declare -A share main
for name in "${cases[@]}"; do
    read -r share[$name] main[$name] <<<"$(run_case "$name")"
done
# The whole process's CPU, and its main thread's alone: on a GL that draws on the processor
# (llvmpipe) the rasterising runs in the driver's own threads, so the main thread is the game and
# the driver's front, nearer what a GPU would leave to the processor.
reference=${share[blank60]:-}
mainReference=${main[blank60]:-}
ratio() {
    [[ -n $2 ]] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b }'
}
printf '%-46s %8s %7s %8s %7s\n' "case (${span} s each)" "% core" "× blank" "main thr" "× blank"
for name in "${cases[@]}"; do
    printf '%-46s %8s %7s %8s %7s\n' "$(describe "$name")" "${share[$name]}" \
        "$(ratio "${share[$name]}" "$reference")" "${main[$name]}" \
        "$(ratio "${main[$name]}" "$mainReference")"
done
