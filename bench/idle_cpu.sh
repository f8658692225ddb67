#!/usr/bin/env bash
# The CPU a still puzzle screen costs in a window: starts the game under a virtual display on
# level 1, lets it settle, then reads the process's CPU time (user + system, /proc/PID/stat) over
# a measuring span. Prints the share of one core.
#
#   bench/idle_cpu.sh [PROGRAM] [SECONDS]     default: build/release/app/strokewise, 20 s
set -euo pipefail

program=${1:-build/release/app/strokewise}
span=${2:-20}
settle=${SETTLE_SECONDS:-4}
if [[ ! -x $program ]]; then
    echo "idle_cpu: no program at $program (build the release preset first)" >&2
    exit 1
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# CPU time of a process in clock ticks: fields 14 and 15 of /proc/PID/stat, read after the
# command name (which may hold spaces) ends with ')'.
cpu_ticks() {
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
}

SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$program" --level 1 --data-dir "$data" 2>"$data/log" &
runner=$!
# xvfb-run starts the game as its child; find it by parent, not by name.
pid=""
for _ in $(seq 50); do
    pid=$(pgrep -P "$runner" -x strokewise || true)
    [[ -n $pid ]] && break
    for child in $(pgrep -P "$runner" || true); do
        pid=$(pgrep -P "$child" -x strokewise || true)
        [[ -n $pid ]] && break 2
    done
    sleep 0.1
done
if [[ -z $pid ]]; then
    echo "idle_cpu: the game did not start" >&2
    cat "$data/log" >&2
    kill "$runner" 2>/dev/null || true
    exit 1
fi
sleep "$settle"
hz=$(getconf CLK_TCK)
before=$(cpu_ticks "$pid")
start=$(date +%s.%N)
sleep "$span"
after=$(cpu_ticks "$pid")
end=$(date +%s.%N)
kill "$pid"
wait "$runner" 2>/dev/null || true
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
    'BEGIN { printf "idle CPU on a still puzzle screen: %.1f%% of a core (%.2f s of CPU in %.1f s)\n", 100 * t / hz / (e - s), t / hz, e - s }'
