#!/usr/bin/env bash
# Builds the browser version (build/web/app: strokewise.html, .js, .wasm, .data, the music, icons,
# manifest, service worker and compressed copies) and serves it on 127.0.0.1 for a player to
# open; PORT picks the port (default 8080). `--build-only` stops after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
if [ "${1:-}" = "--build-only" ]; then
  exit 0
fi
exec node tests/web/serve.mjs build/web/app "${PORT:-8080}"
