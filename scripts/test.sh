#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan (warnings are errors) and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The code as clang-format writes it, before anything is built.
bash scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
# The checks of .clang-tidy over everything the build compiled.
bash scripts/tidy.sh build/ci
# Audio tests open SDL's dummy driver; no display or sound server is needed.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --preset ci -j"$(nproc)"

# Fuzzing: every target for a short while.
bash scripts/fuzz.sh 30

# The leaderboard service against hostile clients, short form (the long one is a bench): a 2.9-s
# token check, 1,000 trickling connections from 16 addresses, header floods, 24 token claimers and
# the framing cases, against a release build of the service; real requests' p99 under 50 ms.
cmake --preset release
cmake --build --preset release -j"$(nproc)" --target strokewise-leaderboard strokewise-levels
timeout 170 python3 bench/leaderboard/hostile_clients.py --slow 1000 --addresses 16 \
  --token-clients 24 --seconds 5

# The shipped level file (and the names of its figures) is what the level tool makes from the
# shipped seed, byte for byte. Generating takes minutes with the optimised tool and far longer
# under the sanitizers, so the release build runs it.
ctest --preset release -R '^LevelFile\.ReproducesFromTheShippedSeed$'

# The kill-9 soak.
bash scripts/soak.sh 30 build/ci/app/strokewise

# The installed package.
# The .deb made from the ci build: its file list, icons, desktop entry, metadata and dependencies.
bash scripts/check-package.sh build/ci

# The browser build in a headless browser. Building it also keeps the shared code compiling with
# emscripten. The tests drive Debian's chromium with puppeteer-core (its own browser download is
# skipped), compare level 12 with the desktop program's picture, and meet the page as a phone
# does (installed, offline, updated, upright and sideways, on a slow connection, with the
# leaderboard service).
cmake --preset web
cmake --build --preset web -j"$(nproc)"
(
  cd tests/web
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
  STROKEWISE_DESKTOP="$PWD/../../build/ci/app/strokewise" \
    STROKEWISE_LEADERBOARD="$PWD/../../build/ci/tools/leaderboard-server/strokewise-leaderboard" \
    node --test --test-concurrency=1 --test-timeout=180000 browser.test.mjs phone.test.mjs \
      progress.test.mjs
)
