#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the sources of the engine's layers and of
# widgets/, with the compile commands of a configured build tree. Non-zero on any finding.
#   scripts/tidy.sh [build-dir]     (default build/, configured by ./test.sh or this script)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${BUILD_DIR:-build}}"
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
mapfile -t sources < <(git ls-files -- 'core/*.cpp' 'db/*.cpp' 'ledger/*.cpp' 'bankimport/*.cpp' \
    'backup/*.cpp' 'sync/*.cpp' 'reports/*.cpp' 'models/*.cpp' 'widgets/*.cpp')
printf '%s\0' "${sources[@]}" |
    xargs -0 -n 4 -P "$(nproc)" clang-tidy --quiet -p "$BUILD_DIR" 2>/dev/null
