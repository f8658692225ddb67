#!/usr/bin/env bash
# What a window costs the game before and after its frames, side by side with blank SDL programs,
# all on one virtual display (Xvfb, whose only GL is Mesa's llvmpipe, drawing on the processor):
#
#   first present   start to the "First frame shown" line: the game on level 1 against a blank
#                   window without GL (SDL's software renderer on the framebuffer) and one with
#                   SDL's first choice (GL here)
#   memory          resident memory and threads of a still puzzle after 4 s, against the blank
#                   window drawing 60 frames a second, without GL and with it; the game's and the
#                   blank's resident memory split into memory of their own (heap, stacks) and
#                   pages of files (the program and its shared libraries), from smaps_rollup
#   start to quit   the whole process, started, showing two frames and quitting, against a blank
#                   window without GL that opens the same sound device (farm-bench, pair by pair)
#
# Each figure is a median of RUNS runs taken in turn with its references. Both with SDL's own
# choice and with SDL_RENDER_DRIVER=software, which must take the same lean path.
#
#   bench/window_start.sh [PROGRAM] [RUNS]
#       PROGRAM  default build/release/app/strokewise (bench/blank_window beside it in
#                ../bench/blank_window)
#       RUNS     default 7
#
# Targets: resident memory at most 1.5 times the blank window without GL, the first present at
# most 1.5 times it, start to quit at most 1.3 times the blank program with sound.
set -euo pipefail

program=${1:-build/release/app/strokewise}
runs=${2:-7}
blank=${BLANK_WINDOW:-$(dirname "$program")/../bench/blank_window}
for tool in "$program" "$blank"; do
    if [[ ! -x $tool ]]; then
        echo "window_start: no program at $tool (build the release preset first)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done

# Milliseconds from start to the first frame's log line, then the process is ended.
first_present() {
    python3 - "$@" <<'EOF'
import subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         stdin=subprocess.DEVNULL)
for line in child.stderr:
    if b"First frame shown" in line:
        print("%.1f" % ((time.monotonic() - start) * 1000))
        break
else:
    print("nan")
child.kill()
child.wait()
EOF
}

# Resident kB, threads, and the resident kB of its own (anonymous) memory of a command after 4 s.
resident() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 4
    echo "$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status") $(awk '/^Threads/ { print $2 }' "/proc/$pid/status") $(awk '/^Anonymous/ { print $2 }' "/proc/$pid/smaps_rollup")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

run_all() {
    local label=$1
    local game_first=() lean_first=() gl_first=() game_mem=() game_threads=() lean_mem=() gl_mem=()
    local gl_threads=() game_anon=() lean_anon=()
    for i in $(seq "$runs"); do
        game_first+=("$(first_present "$program" --level 1 --data-dir "$work/data-$label-$i")")
        lean_first+=("$(SDL_RENDER_DRIVER= first_present "$blank" --fps 60 --software)")
        gl_first+=("$(first_present "$blank" --fps 60)")
    done
    for i in $(seq "$runs"); do
        read -r kb threads anon < <(resident "$program" --level 1 --data-dir "$work/mem-$label-$i")
        game_mem+=("$kb")
        game_threads+=("$threads")
        game_anon+=("$anon")
        read -r kb threads anon < <(resident "$blank" --fps 60 --software)
        lean_mem+=("$kb")
        lean_anon+=("$anon")
        read -r kb threads anon < <(resident "$blank" --fps 60)
        gl_mem+=("$kb")
        gl_threads+=("$threads")
    done
    local gf lf glf gm gt lm glm glt ga la
    gf=$(printf '%s\n' "${game_first[@]}" | median)
    lf=$(printf '%s\n' "${lean_first[@]}" | median)
    glf=$(printf '%s\n' "${gl_first[@]}" | median)
    gm=$(printf '%s\n' "${game_mem[@]}" | median)
    gt=$(printf '%s\n' "${game_threads[@]}" | median)
    lm=$(printf '%s\n' "${lean_mem[@]}" | median)
    glm=$(printf '%s\n' "${gl_mem[@]}" | median)
    glt=$(printf '%s\n' "${gl_threads[@]}" | median)
    ga=$(printf '%s\n' "${game_anon[@]}" | median)
    la=$(printf '%s\n' "${lean_anon[@]}" | median)
    printf '%s\n' "$label"
    printf '  %-44s %9s ms   %s x blank without GL (%s ms), blank with GL %s ms\n' \
        "first present, game on level 1" "$gf" "$(ratio "$gf" "$lf")" "$lf" "$glf"
    printf '  %-44s %9s kB   %s x blank without GL (%s kB), blank with GL %s kB\n' \
        "resident memory, still puzzle" "$gm" "$(ratio "$gm" "$lm")" "$lm" "$glm"
    printf '  %-44s %9s kB   blank without GL %s kB\n' "  of which its own memory (heap, stacks)" "$ga" "$la"
    printf '  %-44s %9s kB   blank without GL %s kB\n' "  of which pages of the program and libraries" \
        "$((gm - ga))" "$((lm - la))"
    printf '  %-44s %9s      blank with GL %s\n' "threads, still puzzle" "$gt" "$glt"
}

run_all "SDL's own choice"
SDL_RENDER_DRIVER=software run_all "SDL_RENDER_DRIVER=software"

printf 'frames 2\nquit\n' >"$work/quit.script"
echo "start to quit (game: two frames and quit; reference: a frame and the sound device opened)"
farm-bench -n "$runs" --vs "$blank --audio --software" -- \
    "$program" --script "$work/quit.script" --data-dir "$work/quit-data" 2>&1 |
    sed 's/^/  /'
