#!/usr/bin/env bash
# Shared by run.sh, test.sh, bench.sh and .ci/run. Sourced; it defines:
#   RUN_PACKAGES, TEST_PACKAGES   the Debian packages that building and running need, and
#                                 those that only the tests and CI use;
#   PACKAGE_PACKAGES              those that making and checking the Debian package need;
#   install_packages PACKAGE...   installs the missing ones with apt-get;
#   build_tree                    configures and builds in $BUILD_DIR (default build/).
set -euo pipefail

# shellcheck disable=SC2034 # used by the scripts that source this one
RUN_PACKAGES=(cmake g++ make pkg-config
              qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
              qt6-charts-dev libqt6opengl6-dev libgl-dev
              libsqlite3-dev libsqlitecpp-dev libxlsxwriter-dev
              fonts-dejavu-core fonts-liberation)
# shellcheck disable=SC2034
TEST_PACKAGES=(sqlite3 poppler-utils unzip xvfb xauth xdotool clang-format clang-tidy
               shellcheck desktop-file-utils)
# What making and checking the Debian package needs (scripts/package-check.sh).
# shellcheck disable=SC2034
PACKAGE_PACKAGES=(dpkg-dev file lintian desktop-file-utils appstream man-db sqlite3)

# KESKARO_SKIP_PACKAGES=1 skips the check, for a system where the packages (or their
# equivalents off Debian) are installed by other means.
install_packages() {
    [ "${KESKARO_SKIP_PACKAGES:-0}" = 1 ] && return 0
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "apt-get ou dpkg manque sur ce système : les paquets ne peuvent pas y être installés." >&2
        echo "Installez ces paquets (noms Debian) ou leurs équivalents : $*" >&2
        echo "puis relancez avec KESKARO_SKIP_PACKAGES=1." >&2
        exit 1
    fi
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installation des paquets manquants : ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "sudo est introuvable : installez en administrateur ces paquets : ${missing[*]}" >&2
            exit 1
        }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"

# CMAKE_ARGS adds configure options, BUILD_TARGET builds one target only (bench.sh).
# ccache is used when it is installed (see CMakeLists.txt).
build_tree() {
    # shellcheck disable=SC2086 # CMAKE_ARGS holds several options
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-} >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}
