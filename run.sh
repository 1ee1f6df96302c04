#!/usr/bin/env bash
# Installs what building and running need, builds, installs the program folder into
# $KESKARO_HOME (default ~/Keskaro), lists Keskaro and Zorvane in the desktop's menu and
# starts Keskaro. An existing Data/ folder is never touched.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_packages "${RUN_PACKAGES[@]}"
build_tree
KESKARO_HOME="$(realpath -m "${KESKARO_HOME:-$HOME/Keskaro}")"
cmake --install "$BUILD_DIR" --prefix "$KESKARO_HOME"
scripts/register-launchers.sh "$KESKARO_HOME" ||
    echo "Keskaro et Zorvane n'ont pas pu être ajoutés au menu du bureau." >&2
exec "$KESKARO_HOME/Keskaro"
