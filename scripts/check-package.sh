#!/usr/bin/env bash
# Builds the Debian package with CPack from a configured build tree and checks it: every file a
# desktop install needs is in it at its place (and nothing else), the icons have the sizes their
# folders name, the desktop entry and AppStream file pass their validators, and the package
# depends on the SDL2, curl and SQLite runtime libraries; the unpacked program starts headless and
# reads its own assets; lintian finds no error in the package. For a release build, the installed
# size is also held to 2 MiB.
#   usage: scripts/check-package.sh [BUILD_DIR]   (default: build/release, else build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-}"
if [ -z "$build" ]; then
  for candidate in build/release build/ci; do
    if [ -f "$candidate/CMakeCache.txt" ]; then
      build="$candidate"
      break
    fi
  done
fi
if [ -z "$build" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  echo "check-package: no configured build tree; run cmake --preset release first" >&2
  exit 2
fi
cmake --build "$build" -j"${JOBS:-3}" --target strokewise strokewise_icons strokewise_changelog \
  manual_strokewise.6 >/dev/null
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/packages/strokewise_*.deb)"
echo "check-package: $deb"

failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

expected=(
  ./usr/games/strokewise
  ./usr/share/man/man6/strokewise.6.gz
  ./usr/share/doc/strokewise/copyright
  ./usr/share/doc/strokewise/changelog.gz
  ./usr/share/lintian/overrides/strokewise
  ./usr/share/applications/org.strokewise.Strokewise.desktop
  ./usr/share/metainfo/org.strokewise.Strokewise.metainfo.xml
  ./usr/share/strokewise/assets/levels.json
  ./usr/share/strokewise/assets/packs.json
  ./usr/share/strokewise/assets/settings.json
  ./usr/share/strokewise/assets/sound/bgmusic.ogg
  ./usr/share/strokewise/assets/sound/win.ogg
  ./usr/share/strokewise/assets/sound/click.wav
  ./usr/share/strokewise/assets/fonts/Inter-Regular.otf
  ./usr/share/strokewise/assets/fonts/Inter-SemiBold.otf
  ./usr/share/strokewise/assets/fonts/Inter-Bold.otf
  ./usr/share/strokewise/assets/fonts/LICENSE-Inter.txt
  ./usr/share/strokewise/assets/fonts/README.md
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/strokewise.png")
done

# Regular files only; directories follow from them.
actual="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
missing="$(comm -13 <(echo "$actual") <(echo "$wanted"))"
extra="$(comm -23 <(echo "$actual") <(echo "$wanted"))"
[ -z "$missing" ] || fail "missing from the package:"$'\n'"$missing"
[ -z "$extra" ] || fail "not meant for the package:"$'\n'"$extra"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

for size in 16 22 24 32 48 64 128 256 512; do
  icon="$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/strokewise.png"
  [ -f "$icon" ] || continue
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims="$(od -An -tu1 -j16 -N8 "$icon" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')"
  [ "$dims" = "${size}x${size}" ] || fail "icon ${size}x${size} is $dims"
done

# The emblem itself, on the largest icon: clear outside the tile, the tile's blue at its top, and
# the accent where the two diagonals of the house cross.
icon="$unpacked/usr/share/icons/hicolor/512x512/apps/strokewise.png"
if command -v convert >/dev/null && [ -f "$icon" ]; then
  pixels="$(convert "$icon" -format '%[pixel:p{2,2}] %[pixel:p{256,40}] %[pixel:p{256,308}]' info:)"
  [ "$pixels" = "srgba(0,0,0,0) srgba(50,67,119,1) srgba(38,209,171,1)" ] ||
    fail "the 512 x 512 icon does not show the emblem (corner, tile, crossing: $pixels)"
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$unpacked/usr/share/applications/org.strokewise.Strokewise.desktop" ||
    fail "the desktop entry does not validate"
fi
grep -qx 'Exec=/usr/games/strokewise' "$unpacked/usr/share/applications/org.strokewise.Strokewise.desktop" ||
  fail "the desktop entry does not start /usr/games/strokewise"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain \
    "$unpacked/usr/share/metainfo/org.strokewise.Strokewise.metainfo.xml" >/dev/null ||
    fail "the AppStream metainfo does not validate"
fi

# The unpacked program starts, finds its assets beside itself in ../share/strokewise/assets and
# quits cleanly; its saved data goes to a scratch folder.
mkdir -p "$unpacked/data"
if ! start_log="$(printf 'wait 1\nquit\n' | XDG_DATA_HOME="$unpacked/data" SDL_AUDIODRIVER=dummy \
  "$unpacked/usr/games/strokewise" --headless --script - 2>&1)"; then
  fail "the packaged program does not start:"$'\n'"$start_log"
elif ! grep -qF "$unpacked/usr/share/strokewise/assets/levels.json" <<<"$start_log"; then
  fail "the packaged program did not read its own levels:"$'\n'"$start_log"
fi

depends="$(dpkg-deb -f "$deb" Depends)"
for library in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 libcurl4 \
  libsqlite3-0; do
  grep -q "\b$library\b" <<<"$depends" || fail "does not depend on $library (Depends: $depends)"
done

# Debian's own checks of a package: an error is a failure, warnings are shown.
if command -v lintian >/dev/null; then
  lintian_status=0
  lintian_log="$(lintian --tag-display-limit 0 --fail-on error "$deb" 2>&1)" || lintian_status=$?
  lintian_log="$(grep -v 'running with root privileges' <<<"$lintian_log" || true)"
  [ "$lintian_status" -eq 0 ] || fail "lintian reports errors:"$'\n'"$lintian_log"
  [ -z "$lintian_log" ] || echo "lintian: $lintian_log"
else
  fail "lintian is not installed"
fi

installed_kib="$(dpkg-deb -f "$deb" Installed-Size)"
if grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  [ "$installed_kib" -le 2048 ] || fail "installs $installed_kib KiB, over 2 MiB"
fi
echo "check-package: $(echo "$actual" | wc -l) files, installed size $installed_kib KiB," \
  "depends on: $depends"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "check-package: the package holds what it should"
