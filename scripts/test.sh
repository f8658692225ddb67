#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan (warnings are errors) and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
# Audio tests open SDL's dummy driver; no display or sound server is needed.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --preset ci -j"$(nproc)"

# Fuzzing: every target for a short while.
bash scripts/fuzz.sh 30

# The kill-9 soak.
bash scripts/soak.sh 30 build/ci/app/strokewise

# The installed package.
# The .deb made from the ci build: its file list, icons, desktop entry, metadata and dependencies.
bash scripts/check-package.sh build/ci

# The browser build in a headless browser.
