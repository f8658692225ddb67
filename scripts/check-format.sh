#!/usr/bin/env bash
# Every tracked C++ file as clang-format (the repo's .clang-format) would write it. Lists the
# files that differ and fails; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
