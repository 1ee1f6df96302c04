#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the missing Debian packages, then configures
# and builds in build/. Sourced, so it leaves BUILD_DIR set.
set -euo pipefail

PACKAGES=(cmake g++ make pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev libgl-dev
          libsqlite3-dev libsqlitecpp-dev sqlite3
          fonts-dejavu-core fonts-liberation poppler-utils
          xvfb xauth xdotool)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installation des paquets manquants : ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
# CMAKE_ARGS adds configure options, BUILD_TARGET builds one target only (bench.sh).
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
