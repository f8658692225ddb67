#!/usr/bin/env bash
# The size of the installed game: builds the release preset (unless BUILD_DIR names a configured
# build tree), runs `cmake --install` into a fresh prefix and sums every installed file's bytes.
# The desktop release must stay at most 1.7 MiB; before the music was compressed and the fonts
# subset, the same install measured 4,745,493 bytes (4.53 MiB: 2,774,904 of WAV sound, 806,152 of
# fonts, 1,078,064 of program, 86,373 of levels and settings).
#   usage: bench/installed_size.sh            exit status 1 when the tree is over the limit
set -euo pipefail
cd "$(dirname "$0")/.."
limit=$((17 * 1024 * 1024 / 10))

build="${BUILD_DIR:-}"
if [ -z "$build" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"${JOBS:-3}" --target strokewise strokewise_icons \
    manual_strokewise.6 strokewise_changelog >/dev/null
  build=build/release
fi

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

bytes_of() { find "$@" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
total="$(bytes_of "$prefix")"
assets="$prefix/share/strokewise/assets"
printf '%-28s %10s\n' "part" "bytes"
printf '%-28s %10d\n' "program (games/)" "$(bytes_of "$prefix/games")"
printf '%-28s %10d\n' "music and sounds" "$(bytes_of "$assets/sound")"
printf '%-28s %10d\n' "fonts" "$(bytes_of "$assets/fonts")"
printf '%-28s %10d\n' "levels and settings" "$(bytes_of "$assets" -maxdepth 1)"
printf '%-28s %10d\n' "desktop entry, icons, metadata" \
  "$(bytes_of "$prefix/share/applications" "$prefix/share/icons" "$prefix/share/metainfo")"
printf '%-28s %10d\n' "manual, copyright, changelog" \
  "$(bytes_of "$prefix/share/man" "$prefix/share/doc" "$prefix/share/lintian")"
printf '%-28s %10d  (%.2f MiB; limit %d, before 4745493)\n' "installed tree" "$total" \
  "$(awk -v b="$total" 'BEGIN { print b / 1048576 }')" "$limit"
if [ "$total" -gt "$limit" ]; then
  echo "installed_size: over the 1.7 MiB limit" >&2
  exit 1
fi
