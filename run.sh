#!/usr/bin/env bash
# Installs what is missing, builds, installs the program folder into $KESKARO_HOME
# (default ~/Keskaro) and starts Keskaro. An existing Data/ folder is never touched.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
KESKARO_HOME="${KESKARO_HOME:-$HOME/Keskaro}"
cmake --install "$BUILD_DIR" --prefix "$KESKARO_HOME"
exec "$KESKARO_HOME/Keskaro"
