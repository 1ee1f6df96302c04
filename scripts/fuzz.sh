#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (in build-fuzz/) and runs each for a
# while, one per core at a time. Non-zero when a target crashed, hung or broke a property: the
# input is then printed here and kept in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh                       every target for 60 s
#   scripts/fuzz.sh --seconds 1800 ofx    one target for half an hour
#   scripts/fuzz.sh --jobs 4 ...          four targets at a time (default: one per core)
#
# The seeds are the project's bank files (tests/releves/) and tests/fuzz/seeds/, plus the
# bank files of ../shared/bank-files/ (or $KESKARO_BANK_FILES) read in place when present.
# What a run learns is kept in build-fuzz/corpus/<target>/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

seconds=60
jobs=$(nproc)
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
    esac
done
all=(ofx qif csv encoding importPlan settings settingsMerge journals texts)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

install_packages "${RUN_PACKAGES[@]}" clang libclang-rt-14-dev
compiler=$(command -v clang++ || command -v clang++-14)
BUILD_DIR=build-fuzz
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
    -DKESKARO_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target fuzz

bank_files=${KESKARO_BANK_FILES:-../shared/bank-files}
seeds_of() { # target -> the folders and files of its seeds
    local fuzz=tests/fuzz
    [ -d "$fuzz/seeds/$1" ] && echo "$fuzz/seeds/$1"
    [ -d "$fuzz/regressions/$1" ] && echo "$fuzz/regressions/$1"
    case "$1" in
    ofx | qif | csv | encoding | importPlan)
        echo tests/releves
        [ -d "$bank_files" ] && echo "$bank_files"
        ;;
    esac
    return 0
}
dictionary_of() {
    case "$1" in
    ofx | encoding | importPlan) echo tests/fuzz/dictionaries/ofx.dict ;;
    settingsMerge) echo tests/fuzz/dictionaries/settings.dict ;;
    *) [ -f "tests/fuzz/dictionaries/$1.dict" ] && echo "tests/fuzz/dictionaries/$1.dict" ;;
    esac
    return 0
}

run_one() {
    local target=$1 corpus="$BUILD_DIR/corpus/$1" findings="$BUILD_DIR/findings/$1"
    local log="$BUILD_DIR/logs/$1.log" dictionary
    rm -rf "$findings" # what an earlier run found was printed then
    mkdir -p "$corpus" "$findings" "$BUILD_DIR/logs"
    dictionary=$(dictionary_of "$target")
    local seeds=()
    mapfile -t seeds < <(seeds_of "$target")
    # The corpus folder comes first: libFuzzer adds what it finds to the first folder only,
    # so the seeds are read in place and never written.
    if "$BUILD_DIR/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        ${dictionary:+-dict="$dictionary"} "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        echo "$target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') exécutions, $(grep -E '^#[0-9]+.*DONE' "$log" | grep -oE 'cov: [0-9]+' | tail -n1), sans faute"
        return 0
    fi
    echo "=== $target: FAUTE"
    grep -E 'ERROR|SUMMARY|fuzz: property|^    #[0-9]' "$log" | head -n 40
    local input
    for input in "$findings"/*; do
        [ -f "$input" ] || continue
        echo "--- entrée $(basename "$input") ($(stat -c %s "$input") octets), en base64 :"
        head -c 4096 "$input" | base64
    done
    return 1
}

export -f run_one seeds_of dictionary_of
export BUILD_DIR seconds bank_files
failed=0
# shellcheck disable=SC2016 # $1 is the inner shell's
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {} || failed=1
if [ $failed -ne 0 ]; then
    echo "Fuzzing : au moins une cible a trouvé une faute (entrées dans $BUILD_DIR/findings/)."
    exit 1
fi
echo "Fuzzing : ${#targets[@]} cibles, ${seconds} s chacune, aucune faute."
