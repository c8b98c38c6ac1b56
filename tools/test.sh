#!/usr/bin/env bash
# test.sh: builds INSTALL.COM and the host tests, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/tools/deps.sh"

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

# The host tests, and those of the small-limits build, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. A report from a simulated run's child process fails the run too, even
# when its test did not look at the result.
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
cmake --build "$top/build-asan" -j "$jobs" --target host_tests host_tests_small qxconf_tests extractor_tests dos_pack_tests
for tests in host_tests host_tests_small qxconf_tests extractor_tests dos_pack_tests; do
    "$top/build-asan/tests/$tests" --gtest_brief=1 2>&1 | tee "$top/build-asan/$tests.log"
    if grep -qE "ERROR: AddressSanitizer|runtime error:" "$top/build-asan/$tests.log"; then
        echo "test.sh: the sanitizers reported a fault in $tests" >&2
        exit 1
    fi
done

# A short run of every fuzz target; tools/fuzz.sh alone runs them longer.
bash "$top/tools/fuzz.sh" 5
