#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it. Extra arguments go to the game.
#   scripts/play.sh --leaderboard [GAME ARGS]  also starts the leaderboard service on this machine
#                                              (its data in build/leaderboard.sqlite3) and points
#                                              the game at it; the service stops with the game.
set -euo pipefail
cd "$(dirname "$0")/.."
with_leaderboard=0
if [[ "${1:-}" == "--leaderboard" ]]; then
    with_leaderboard=1
    shift
fi
bash scripts/install-deps.sh
cmake --preset release >/dev/null
if [[ $with_leaderboard == 0 ]]; then
    cmake --build --preset release -j"$(nproc)" --target strokewise
    exec build/release/app/strokewise "$@"
fi

cmake --build --preset release -j"$(nproc)" --target strokewise strokewise-leaderboard
work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/started"
build/release/tools/leaderboard-server/strokewise-leaderboard --port 0 \
    --db build/leaderboard.sqlite3 >"$work/started" &
server_pid=$!
read -r line <"$work/started" || true  # "listening on http://127.0.0.1:PORT"
if [[ "${line:-}" != "listening on "* ]]; then
    echo "the leaderboard service did not start" >&2
    exit 1
fi
url="${line#listening on }"
echo "leaderboard service at $url (data in build/leaderboard.sqlite3)"
printf '{"LeaderboardManager": {"serverURL": "%s"}}\n' "$url" >"$work/settings.json"
build/release/app/strokewise --settings "$work/settings.json" "$@"
