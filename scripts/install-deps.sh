#!/usr/bin/env bash
# Installs the Debian packages that building and testing Strokewise needs, when they are missing.
# Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  # the leaderboard service on PostgreSQL: libpq, a throwaway server for its tests and benches,
  # and the load balancer in front of several service processes
  libpq-dev postgresql haproxy
  # the leaderboard service: its HTTP layer, the players' secrets (SHA-256, random bytes)
  libmicrohttpd-dev libgnutls28-dev
  # fuzzing
  clang libclang-rt-14-dev
  # the format check and the static checks of scripts/test.sh
  clang-format clang-tidy
  # asset tools: compressed music, font subsets
  libvorbis-dev python3-fonttools
  # desktop checks: a virtual display, pictures, notifications, the saved-data shell
  xvfb xauth imagemagick libnotify-bin sqlite3
  # the package check: desktop entry and AppStream validators
  desktop-file-utils appstream lintian
  # the browser build and its tests (Node.js and npm come with the machine); stb also writes
  # the icon maker's PNG files
  emscripten libstb-dev chromium
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
