#!/usr/bin/env bash
# The help page as an install lays it beside the programs: every file it shows and every
# anchor it names is there (scripts/package-check.sh checks the package's the same way).
#
#   help-page.sh <build folder>
set -uo pipefail

build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --component help --prefix "$work" >/dev/null ||
    { echo "FAIL: the help page could not be installed"; exit 1; }
"$(dirname "$0")/../../scripts/check-help-page.sh" "$work/Aide/Aide.htm"
