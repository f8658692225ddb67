#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over every file a build compiled (its
# compile_commands.json; build/dev unless given). Any finding fails.
# Usage: scripts/tidy.sh [build-dir]   (JOBS=n to set the parallel runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure that build first" >&2
  exit 1
fi
# The compile commands are GCC's: clang-tidy skips the warning options clang does not know.
run-clang-tidy -p "$build" -j "${JOBS:-$(nproc)}" -quiet -extra-arg=-Wno-unknown-warning-option
