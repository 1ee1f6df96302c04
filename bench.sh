#!/usr/bin/env bash
# Keskaro's benchmark. Builds in Release into build-bench/, generates the data once per
# N and seed (kept in build-bench/data/), measures on a fresh copy of it and prints one
# table ending with a summary line.
#
#   ./bench.sh [N]        N operations (default 200000)
#   ./bench.sh --scaling  the same at N = 20000, 200000 and 2000000, then how each figure grows
#
# BENCH_SEED (default 1) picks the data, BENCH_RUNS (default 7) the runs per figure.
set -euo pipefail
cd "$(dirname "$0")"

SEED="${BENCH_SEED:-1}"
RUNS="${BENCH_RUNS:-7}"
BUILD_DIR=build-bench BUILD_TYPE=Release CMAKE_ARGS="-DBUILD_TESTING=OFF" BUILD_TARGET=keskaro-bench
source scripts/setup.sh
install_packages "${RUN_PACKAGES[@]}"
build_tree >/dev/null
BENCH="$BUILD_DIR/bench/keskaro-bench"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$PWD/$BUILD_DIR/runtime}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Generates the data for N once; a folder is used only once it is complete.
data_for() {
    local n="$1" data="$BUILD_DIR/data/N$1-seed$SEED"
    if [ ! -e "$data/.complete" ]; then
        rm -rf "$data" "$data.partial"
        mkdir -p "$data.partial"
        echo "Generating $n operations (seed $SEED) ..." >&2
        "$BENCH" generate "$data.partial" "$n" "$SEED" >&2
        touch "$data.partial/.complete"
        mv "$data.partial" "$data"
    fi
    echo "$data"
}

# Measures on a copy: the writes measured must not change the cached data.
measure() {
    local n="$1" data run
    data="$(data_for "$n")"
    run="$BUILD_DIR/run/N$n"
    rm -rf "$run" && mkdir -p "$(dirname "$run")" && cp -a "$data" "$run"
    sync # a copy still being written back makes the first scans slower
    "$BENCH" run "$run" --runs "$RUNS" --tsv "$BUILD_DIR/results-N$n.tsv" 2> >(grep -v propagateSizeHints >&2)
    rm -rf "$run"
}

if [ "${1:-}" = "--scaling" ]; then
    for n in 20000 200000 2000000; do
        measure "$n"
        echo
    done
    "$BENCH" scaling "$BUILD_DIR"/results-N20000.tsv "$BUILD_DIR"/results-N200000.tsv \
        "$BUILD_DIR"/results-N2000000.tsv
else
    N="${1:-200000}"
    [[ "$N" =~ ^[0-9]+$ ]] || { echo "usage: ./bench.sh [N] | --scaling" >&2; exit 2; }
    measure "$N"
fi
