#!/usr/bin/env bash
# test.sh: builds INSTALL.COM and the host tests, and runs every test, those of the plain Release
# build (docs/dos-build.md) too; at the end it prints the wall time of each phase. --quick: the loop
# while working: the build, and its tests but those under DOSBox-X (the host tests and every DOSBox
# test under DOSBox 0.74).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
quick=false
case "${1:-}" in
    --quick) quick=true ;;
    "") ;;
    *) echo "usage: tools/test.sh [--quick]" >&2; exit 2 ;;
esac

# Each phase's start and end, in seconds from the start, as lines of the record; the table at the
# end shows them, also after a failure, and how each ended.
record=$(mktemp)
started=$(date +%s.%N)
now() { echo "$(date +%s.%N) - $started" | bc; }
phase() {
    local name=$1 from status=0
    shift
    from=$(now)
    "$@" || status=$?
    echo "$name $from $(now) $status" >>"$record"
    return "$status"
}
table() {
    printf '\n%-14s %8s %8s %8s  %s\n' phase start end seconds result
    sort -n -k2 "$record" | while read -r name from to status; do
        printf '%-14s %8.1f %8.1f %8.1f  %s\n' "$name" "$from" "$to" "$(echo "$to - $from" | bc)" \
            "$([ "$status" = 0 ] && echo passed || echo "FAILED ($status)")"
    done
    printf '%-14s %8s %8s %8.1f\n' total "" "" "$(now)"
    rm -f "$record"
}
trap table EXIT

phase deps bash "$top/tools/deps.sh"
build() {
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
        cmake --build "$top/build" -j "$jobs"
}
phase build build
if $quick; then
    phase tests ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -LE dosbox-x
    exit
fi

# The host tests, and those of the small-limits build, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (a report in an entry's output fails it), and the fuzz targets' build:
# at a lower priority, beside the tests of the ordinary build, which they would otherwise slow down.
asan_build() {
    local log=$top/build-asan/build.log
    mkdir -p "$top/build-asan"
    { cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON &&
        cmake --build "$top/build-asan" -j "$jobs" --target host_test_programs; } >"$log" 2>&1 ||
        { tail -50 "$log"; return 1; }
}
asan_tests() {
    local log=$top/build-asan/tests.log
    ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" -L host >"$log" 2>&1 || { cat "$log"; return 1; }
}
fuzz_build() {
    local log=$top/build-fuzzers/build.log
    mkdir -p "$top/build-fuzzers"
    bash "$top/tools/fuzz.sh" 0 >"$log" 2>&1 || { tail -50 "$log"; return 1; }
}
sanitized() {
    phase asan-build asan_build || return
    local status=0 tests
    phase asan-tests asan_tests &
    tests=$!
    phase fuzz-build fuzz_build || status=$?
    wait "$tests" || status=$?
    return "$status"
}
# The plain build of docs/dos-build.md, a Release one (the default type), whose optimiser warns where the others
# do not: built beside the tests at a lower priority, its ctest run once theirs is done.
release_build() {
    local log=$top/build-release/build.log
    mkdir -p "$top/build-release"
    { cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release && cmake --build "$top/build-release" -j "$jobs"; } >"$log" 2>&1 ||
        { tail -50 "$log"; return 1; }
}
( renice -n 10 -p "$BASHPID" >/dev/null; sanitized ) &
background=$!
( renice -n 10 -p "$BASHPID" >/dev/null; phase release-build release_build ) &
release=$!
status=0
phase tests ctest --test-dir "$top/build" --output-on-failure -j "$jobs" || status=$?
wait "$release" && phase release-tests ctest --test-dir "$top/build-release" --output-on-failure -j "$jobs" || status=1
wait "$background" || status=1
[ "$status" = 0 ] || exit "$status"

# A short run of every fuzz target, with the cores to themselves; tools/fuzz.sh alone runs them longer.
phase fuzz bash "$top/tools/fuzz.sh" 5
