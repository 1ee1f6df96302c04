#!/usr/bin/env bash
# Shared by run.sh, test.sh, bench.sh and .ci/run. Sourced; it defines:
#   RUN_PACKAGES, TEST_PACKAGES   the Debian packages that building and running need, and
#                                 those that only the tests and CI use;
#   PACKAGE_PACKAGES              those that making and checking the Debian package need;
#   install_packages PACKAGE...   installs the missing ones with apt-get;
#   french_locale                 generates fr_FR.UTF-8, under which the suite runs its tests
#                                 of numbers, dates and files a second time;
#   build_tree                    configures and builds in $BUILD_DIR (default build/).
set -euo pipefail

# shellcheck disable=SC2034 # used by the scripts that source this one
RUN_PACKAGES=(cmake g++ make pkg-config
              qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
              qt6-charts-dev libqt6opengl6-dev libgl-dev
              libsqlite3-dev libsqlitecpp-dev libxlsxwriter-dev zlib1g-dev
              fonts-dejavu-core fonts-liberation)
# shellcheck disable=SC2034
TEST_PACKAGES=(locales sqlite3 poppler-utils unzip xvfb xauth xdotool clang-format clang-tidy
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

# A French desktop writes "1,5" where printf and strtod are asked for "1.5": the tests that
# read or write numbers, dates and files run under it too (their name ends in _fr), and are
# skipped where the locale is missing. Generating it takes root; anyone else is told how.
french_locale() {
    [ "${KESKARO_SKIP_PACKAGES:-0}" = 1 ] && return 0
    locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8' && return 0
    if [ "$(id -u)" -ne 0 ] || ! command -v locale-gen >/dev/null; then
        echo "La langue fr_FR.UTF-8 n'est pas générée : les tests sur un bureau français seront" \
             "sautés. Pour la générer, en administrateur : localedef -i fr_FR -f UTF-8 fr_FR.UTF-8" >&2
        return 0
    fi
    echo "Génération de la langue fr_FR.UTF-8"
    if grep -q '^# *fr_FR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        sed -i 's/^# *\(fr_FR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'fr_FR.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    locale-gen >/dev/null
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
