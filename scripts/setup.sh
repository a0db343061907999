#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# Safe to run any number of times; asks apt for nothing when all is there.
#   bash scripts/setup.sh        what the builds and the test command need
#   bash scripts/setup.sh fuzz   that, and clang with libFuzzer for scripts/fuzz.sh
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  clang-format
  clang-tidy
  ccache
  lld
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libcurl4-openssl-dev
  libjpeg62-turbo-dev
  python3-pyftpdlib
  python3-openssl
  libpugixml-dev
  python3
  socat
  uuid-dev
  libssl-dev
  libzip-dev
  libxlsxwriter-dev
  python3-openpyxl
  qt6-base-dev
  # The faces the screens are drawn in (platform/faces): Tahoma's and the default's, Arial's
  # metric-compatible face, the face for Chinese; and Ghostscript's faces, which many PCs have
  # and which the test of that choice ranks first for the screens' names (tests/platform/faces).
  fonts-dejavu-core
  fonts-liberation2
  fonts-wqy-microhei
  fonts-urw-base35
  libqt6opengl6-dev
  libgl-dev
  libglu1-mesa-dev
  libglut-dev
  libepoxy-dev
  libcgal-dev
  libassimp-dev
  libgl1-mesa-dri
  xvfb
  xauth
  locales
  procps
  libx11-6
  libxcb1-dev
  libxtst6
  linuxcnc-uspace
)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales whose decimal comma the tests run numbers under: a formatted number keeps its point.
for l in de_DE it_IT; do
  if ! locale -a 2>/dev/null | grep -qx "$l.utf8"; then
    echo "Generating the locale $l.UTF-8"
    "${sudo_cmd[@]}" localedef -i "$l" -f UTF-8 "$l.UTF-8"
  fi
done
